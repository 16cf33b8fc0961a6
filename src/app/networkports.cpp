/*
 * Keeps the serial servers given to COM numbers in step between the session's router, the settings
 * and the port list. The constructor loads the stored servers into the router first, then gives
 * the serial link and the reconnector callbacks that ask the router afresh at each call. A change
 * made in the dialog comes back through setServer, which updates the router before it saves,
 * because save writes what the router holds.
 */
#include "app/networkports.h"

#include "app/mainmenu.h"
#include "app/networkportsdialog.h"
#include "app/seriallink.h"
#include "app/showinfront.h"
#include "serial/portresolver.h"
#include "session/toolsession.h"

#include <QAction>
#include <QSettings>

namespace {

const QString Group = QStringLiteral("networkPorts");

QString Key(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

} // namespace

NetworkPorts::NetworkPorts(ToolSession &session, MainMenu &menu, SerialLink &link, QWidget *window)
    : QObject(window)
    , m_router(session.router())
    , m_link(link)
    , m_window(window)
{
    load();
    auto *action = new QAction(QStringLiteral("网络串口(&N)…"), this);
    action->setObjectName(QStringLiteral("actNetworkPorts"));
    menu.addToolAction(action);
    connect(action, &QAction::triggered, this, [this] { showDialog(); });
    link.setServerOf([this](int number) { return serverUrl(number); });
    session.reconnector().setIdentify([this](int number) { return identify(number); });
}

NetworkPorts::~NetworkPorts() = default;

NetworkPortsDialog &NetworkPorts::showDialog()
{
    // Made at the first call and shown again after that, so the dialog copies the router's servers
    // just once.
    if (!m_dialog)
        m_dialog = std::make_unique<NetworkPortsDialog>(
            m_router.servers(), [this](int number, const std::optional<SerialServer> &server) { setServer(number, server); },
            m_window);
    ShowInFront(*m_dialog);
    return *m_dialog;
}

void NetworkPorts::setServer(int number, const std::optional<SerialServer> &server)
{
    m_router.setServer(number, server);
    save();
    m_link.describePorts();
}

QString NetworkPorts::serverUrl(int number) const
{
    const std::optional<SerialServer> server = m_router.server(number);
    return server ? server->url() : QString();
}

// A server is the same device again once it takes connections; a serial line as portresolver finds it.
QString NetworkPorts::identify(int number)
{
    const std::optional<SerialServer> server = m_router.server(number);
    if (!server)
        return DeviceIdentity(number);
    if (!m_probe)
        m_probe = MakeServerProbe(nullptr);
    // The identity is empty while there is no probe or the server does not answer.
    return m_probe && m_probe->answers(*server) ? server->url() : QString();
}

void NetworkPorts::load()
{
    QSettings settings;
    settings.beginGroup(Group);
    // An entry that does not read as a server is skipped, which leaves that COM number as the
    // router had it.
    for (int number = 1; number <= PortRouter::ComCount; ++number)
        if (const std::optional<SerialServer> server = ReadSerialServer(settings.value(Key(number)).toString()))
            m_router.setServer(number, server);
}

void NetworkPorts::save() const
{
    QSettings settings;
    // Writing alone would leave the key of a COM number whose server was taken away. The removal
    // comes before beginGroup, as inside the group the same name would mean
    // networkPorts/networkPorts.
    settings.remove(Group);
    settings.beginGroup(Group);
    for (auto it = m_router.servers().cbegin(); it != m_router.servers().cend(); ++it)
        settings.setValue(Key(it.key()), it.value().url());
}

QString NetworkPortDescription(const QString &url)
{
    return QStringLiteral("网络串口：%1\n串口服务器（RTU over TCP）").arg(url);
}
