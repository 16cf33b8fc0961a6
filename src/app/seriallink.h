#pragma once

#include "serial/portresolver.h"

#include <QList>
#include <QtGlobal>

#include <functional>

class Exchange;
class Panel;
class QComboBox;
class SerialControl;

// Start-up and the serial link: port and baud choice, open and close, and the
// red and green lamp these set. The port's failures to open are silent here
// except at the open button, whose box says why in its detail; the next
// request reports a closed port. Each COMn of the list shows the device behind
// it as its tooltip, and the list shows the open port's device.
class SerialLink
{
public:
    using PortLister = std::function<QList<ListedPort>()>;
    // Told after each good open what device it was (DeviceIdentity, or a serial server's URL).
    using OpenListener = std::function<void(const QString &identity)>;
    // The URL of the serial server COM<number> is given to; empty for its serial line.
    using ServerOf = std::function<QString(int number)>;

    SerialLink(SerialControl &port, Exchange &exchange, Panel &panel, QComboBox *Combo1, QComboBox *Combo2);

    // Where the list's tooltips learn the system's ports; SystemPorts unless replaced.
    void setPortLister(PortLister lister);
    // Tooltips of every COMn and of the list itself, from the ports listed now.
    void describePorts();
    void setOpenListener(OpenListener listener);
    void setServerOf(ServerOf serverOf);

    // While held, what the opens found (tooltips, the line on standard error, the
    // device told to the open listener) waits for the release, which lists the
    // system's ports once for all of them: listing costs milliseconds, and the
    // window's first paint shows none of it.
    void holdPortReports();
    void releasePortReports();

    // Whether a device is behind COM<number> now, as the lister finds the ports.
    bool portPresent(int number) const;

    void Form_Load();
    void Combo1_Click();
    void Combo2_Click();
    void cmdCom_Click();
    void Command1_Click();
    // Combo2 at this rate, as if the operator had chosen it; nothing if the list has no such rate.
    void chooseRate(int baud);

    qint16 CommNum() const { return m_commNum; }
    qint16 CommRate() const { return m_commRate; }

private:
    void OpenOnComm();
    // What one try to open leaves to be told once the ports are listed.
    struct OpenReport
    {
        int comPort = 0;
        bool opened = false;
        QString failureDetail;
    };

    void describePorts(const QList<ListedPort> &listed);
    QString portDescription(int number, const QList<ListedPort> &listed) const;
    QString serverOf(int number) const;
    // After each try to open: the list's tooltips, and a line on standard error.
    void reportOpen(bool opened);
    void tellOpen(const OpenReport &report, const QList<ListedPort> &listed);
    QString LineSettings() const;
    void OpenFailed();
    QString OpenFailureDetail() const;
    // Selecting from code runs the list's handler at once, as the operator's selection does.
    void Select(QComboBox *list, int position, void (SerialLink::*handler)());

    SerialControl &m_port;
    Exchange &m_exchange;
    Panel &m_panel;
    QComboBox *m_Combo1;
    QComboBox *m_Combo2;
    qint16 m_commNum = 1;
    qint16 m_commRate = 9600;
    PortLister m_lister;
    OpenListener m_openListener;
    bool m_reportsHeld = false;
    QList<OpenReport> m_heldReports;
    ServerOf m_serverOf;
};

// The list's selected position, -1 when nothing is selected or the operator
// has typed a text that is not the selected entry.
int SelectedPosition(const QComboBox *list);
