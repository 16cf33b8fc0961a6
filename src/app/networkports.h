#pragma once

#include "session/portrouter.h"

#include <QObject>

#include <memory>

class MainMenu;
class NetworkPortsDialog;
class QWidget;
class SerialLink;
class ToolSession;

// COMn given a serial server (工具 → 网络串口…): kept in QSettings, put into the
// session's router when the window is made, named in the port list's tooltips,
// and followed by the reconnector like a device: a dropped connection is looked
// for again once a second and reopened when the server takes connections again
// (a ServerProbe, made at the first such look).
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
    std::unique_ptr<ServerProbe> m_probe;
    std::unique_ptr<NetworkPortsDialog> m_dialog;
};

// The tooltip of a COMn given a serial server.
QString NetworkPortDescription(const QString &url);
