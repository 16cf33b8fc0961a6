#pragma once

#include "session/portrouter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>

#include <memory>

class MainMenu;
class NetworkPortsDialog;
class QWidget;
class SerialLink;
class ToolSession;

// Whether a serial server takes connections, asked without waiting: each call
// starts an attempt or reports how the last one went, so that looking once a
// second for a server that is away never holds the window. A connection made
// is closed at once: many converters take one client only.
class ServerProbe
{
public:
    ServerProbe();

    bool answers(const SerialServer &server);

private:
    QTcpSocket m_socket;
    SerialServer m_target;
    QElapsedTimer m_started;
    bool m_answered = false;
};

// COMn given a serial server (工具 → 网络串口…): kept in QSettings, put into the
// session's router when the window is made, named in the port list's tooltips,
// and followed by the reconnector like a device: a dropped connection is looked
// for again once a second and reopened when the server takes connections again.
class NetworkPorts : public QObject
{
    Q_OBJECT

public:
    NetworkPorts(ToolSession &session, MainMenu &menu, SerialLink &link, QWidget *window);
    ~NetworkPorts() override;

    NetworkPortsDialog &showDialog();
    // Nothing: COM<number> is its serial line again. Kept at once.
    void setServer(int number, const std::optional<SerialServer> &server);

private:
    QString serverUrl(int number) const;
    QString identify(int number);
    void load();
    void save() const;

    PortRouter &m_router;
    SerialLink &m_link;
    QWidget *m_window;
    ServerProbe m_probe;
    std::unique_ptr<NetworkPortsDialog> m_dialog;
};

// The tooltip of a COMn given a serial server.
QString NetworkPortDescription(const QString &url);
