/*
 * Moves the window's settings between its controls, QSettings and profile files. A session is kept
 * as plain texts under the controls' object names; a profile is gathered into a Profile value and
 * checked before a file is asked for, and when opened it is read completely before a box changes.
 * Both ways of filling the window set the plain boxes first, then the rate, then the port, and run
 * the link's handlers by direct call. What goes wrong is told through Panel's message box.
 */
#include "app/settingskeeper.h"

#include "app/mainmenu.h"
#include "app/seriallink.h"
#include "record/profile.h"
#include "sensor/numberrules.h"
#include "sensor/panel.h"
#include "sensor/parameters.h"

#include <QAction>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QSettings>

#include <optional>

namespace {

const QString SessionGroup = QStringLiteral("lastSession");

// The controls whose texts a session leaves behind, by name. The port and rate
// lists come back last, through their handlers.
const char *const SessionBoxes[] = {
    "txtStationID", "txtFunID", "txtStartID", "txtDataLength", "txtTimerSet", "txtValue_3", "txtValue_4",
    "txtValue_5", "txtValue_6", "txtValue_7", "txtValue_8", "txtValue_9", "txtValue_10", "txtValue_11",
    "txtValue_12", "txtValue_13", "txtValue_14", "txtValue_15", "Combo3", "Combo4", "Combo5",
};
const char *const RateList = "Combo2";
const char *const PortList = "Combo1";

// txtValue(row + 3) holds parameter row row, as the store buttons read it.
constexpr int FirstRowBox = 3;

const QString NoParity = QStringLiteral("无校验");
const QString ProfileFilter = QStringLiteral("设置方案 (*.kxprofile);;所有文件 (*)");

// Whatever is not a combo box is taken for a line edit without a check, so a name in SessionBoxes
// must belong to an existing control of one of these two kinds.
QString TextOf(const QWidget *control)
{
    if (const auto *list = qobject_cast<const QComboBox *>(control))
        return list->currentText();
    return static_cast<const QLineEdit *>(control)->text();
}

// An entry of the list is selected; any other text is left typed in it, as the operator left it.
void PutText(QWidget *control, const QString &text)
{
    if (auto *list = qobject_cast<QComboBox *>(control)) {
        // findText matches the whole text, case included, and gives -1 when no entry fits.
        const int position = list->findText(text);
        // Position -1 deselects, which also empties an editable list's text, so the typed text has
        // to be set after this and not before.
        list->setCurrentIndex(position);
        if (position < 0)
            list->setEditText(text);
        return;
    }
    static_cast<QLineEdit *>(control)->setText(text);
}

QString SessionKey(const char *name)
{
    return SessionGroup + QLatin1Char('/') + QLatin1String(name);
}

// All or nothing: a single missing key gives nullopt, so a session is not put back by halves. A
// name added to SessionBoxes therefore makes sessions saved without it count as absent until the
// next save.
std::optional<QHash<QString, QString>> SavedSession(const QSettings &settings)
{
    QHash<QString, QString> texts;
    QList<const char *> names(std::begin(SessionBoxes), std::end(SessionBoxes));
    names << RateList << PortList;
    for (const char *name : names) {
        const QVariant text = settings.value(SessionKey(name));
        if (!text.isValid())
            return std::nullopt;
        texts.insert(QLatin1String(name), text.toString());
    }
    return texts;
}

// "9600" with blanks around it gives 9600; an empty text, "9600.5" or "COM1" gives 0, which leaves
// the judgement to CheckProfile.
int WholeOrZero(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// The store button's own words name 6500 as the wake time's bound, which is 65000.
QString RowRefusalWords(int row, const QString &text)
{
    const std::optional<float> value = ReadSingle(text);
    const std::optional<int> bound = RowBound(row);
    if (!value)
        return QStringLiteral("不是数字。");
    // The order picks the words. Under a bound of 100, 101 is told the bound and -1 that it may
    // not be negative; the last sentence is left for the rest, such as 70000 in a row without a
    // bound. The value is read only after the test for no number.
    if (bound && *value > *bound)
        return QStringLiteral("最大为 %1。").arg(*bound);
    if (*value < 0)
        return QStringLiteral("不能为负数。");
    return QStringLiteral("超出寄存器的取值范围（0 到 65535）。");
}

const QString LineRule = QStringLiteral("传感器的线路为 2400、4800、9600 或 19200 波特，无校验，8 位数据位，1 位停止位。");

} // namespace

// The window is the QObject parent, so it deletes the keeper with its other children, and it is
// also where the controls are looked up by name. The file dialog is only the first chooser;
// setFileChooser puts another in its place.
SettingsKeeper::SettingsKeeper(MainMenu &menu, SerialLink &link, Panel &panel, QWidget *window)
    : QObject(window)
    , m_link(link)
    , m_panel(panel)
    , m_window(window)
    , m_chooser([window](const FileRequest &request) { return ChooseFileByDialog(window, request); })
{
    connect(menu.openProfile(), &QAction::triggered, this, qOverload<>(&SettingsKeeper::openProfile));
    connect(menu.saveProfile(), &QAction::triggered, this, &SettingsKeeper::saveProfile);
    connect(menu.restoreSession(), &QAction::triggered, this, &SettingsKeeper::restoreLastSession);
}

void SettingsKeeper::setFileChooser(FileChooser chooser)
{
    m_chooser = std::move(chooser);
}

void SettingsKeeper::saveLastSession()
{
    // A default QSettings finds its storage by the application's organisation and name, so saving
    // and restoring must run with the same ones set.
    QSettings settings;
    for (const char *name : SessionBoxes)
        settings.setValue(SessionKey(name), TextOf(m_window->findChild<QWidget *>(QLatin1String(name))));
    settings.setValue(SessionKey(RateList), list(RateList)->currentText());
    settings.setValue(SessionKey(PortList), list(PortList)->currentText());
}

void SettingsKeeper::restoreLastSession()
{
    // The whole session is read before the first box is touched; without a complete one the
    // operator is told and the window stays as it is.
    const std::optional<QHash<QString, QString>> saved = SavedSession(QSettings());
    if (!saved) {
        m_panel.showMessage({QStringLiteral("没有可恢复的上次设置。"), QStringLiteral("恢复上次设置"), false});
        return;
    }
    for (const char *name : SessionBoxes)
        PutText(m_window->findChild<QWidget *>(QLatin1String(name)), saved->value(QLatin1String(name)));
    chooseRate(saved->value(QLatin1String(RateList)));
    // Unlike choosePort, this does not ask whether a device is behind the port: the saved text
    // goes back in either case, and the handler runs after the rate's has finished.
    PutText(list(PortList), saved->value(QLatin1String(PortList)));
    m_link.Combo1_Click();
}

void SettingsKeeper::saveProfile()
{
    const Profile profile = boxesProfile();
    // The check comes before the file dialog, so the operator is not asked for a name for settings
    // that cannot be saved.
    if (const ProfileProblem problem = CheckProfile(profile)) {
        m_panel.showMessage({QStringLiteral("当前的设置不能存为设置方案：\n") + ProfileProblemWords(problem),
                             QStringLiteral("保存设置方案"), true});
        return;
    }
    const QString path = m_chooser({QStringLiteral("保存设置方案"), SuggestedPath(QStringLiteral("设置方案-"), QStringLiteral(".kxprofile")),
                                    ProfileFilter, true});
    if (path.isEmpty())
        return;
    // WriteProfile answers with the reason for a failure; an empty text means the file was
    // written.
    const QString failure = WriteProfile(path, profile);
    if (!failure.isEmpty())
        m_panel.showMessage({QStringLiteral("无法保存设置方案到 %1：%2").arg(path, failure), QStringLiteral("保存设置方案"), true});
}

void SettingsKeeper::openProfile()
{
    const QString path = m_chooser({QStringLiteral("打开设置方案"), DocumentsFolder(), ProfileFilter, false, true});
    if (path.isEmpty())
        return;
    // read.profile is empty when the file is refused, and problem then says why. fillBoxes is
    // reached only with a profile in hand, which is what keeps the boxes unchanged after a
    // refusal.
    const ProfileRead read = ReadProfile(path);
    if (!read.profile) {
        m_panel.showMessage({QStringLiteral("设置方案 %1 有误，未作任何改动：\n").arg(path) + ProfileProblemWords(read.problem),
                             QStringLiteral("打开设置方案"), true});
        return;
    }
    fillBoxes(*read.profile);
}

QComboBox *SettingsKeeper::list(const char *name) const
{
    return m_window->findChild<QComboBox *>(QLatin1String(name));
}

Profile SettingsKeeper::boxesProfile() const
{
    Profile profile;
    // Row 0 comes from box 3 and row 12 from box 15; fillBoxes uses the same offset, so both must
    // change together.
    for (int row = 0; row < ProfileRows; ++row)
        profile.rows.at(std::size_t(row)) = m_panel.value(FirstRowBox + row);
    profile.modbus = {m_panel.text(Box::txtStationID), m_panel.text(Box::txtFunID), m_panel.text(Box::txtStartID),
                      m_panel.text(Box::txtDataLength)};
    // The file gets "none" in place of the list's own word, and fillBoxes puts NoParity back.
    // Another parity goes in as it stands, for CheckProfile to judge.
    const QString parity = list("Combo3")->currentText();
    profile.line = {list(PortList)->currentText(), WholeOrZero(list(RateList)->currentText()),
                    parity == NoParity ? QStringLiteral("none") : parity, WholeOrZero(list("Combo4")->currentText()),
                    WholeOrZero(list("Combo5")->currentText())};
    return profile;
}

// A checked profile's line is always without parity, 8 data bits and 1 stop bit.
void SettingsKeeper::fillBoxes(const Profile &profile)
{
    for (int row = 0; row < ProfileRows; ++row)
        m_panel.setValue(FirstRowBox + row, profile.rows.at(std::size_t(row)));
    m_panel.setText(Box::txtStationID, profile.modbus.address);
    m_panel.setText(Box::txtFunID, profile.modbus.function);
    m_panel.setText(Box::txtStartID, profile.modbus.start);
    m_panel.setText(Box::txtDataLength, profile.modbus.length);
    PutText(list("Combo3"), NoParity);
    PutText(list("Combo4"), QString::number(profile.line.dataBits));
    PutText(list("Combo5"), QString::number(profile.line.stopBits));
    chooseRate(QString::number(profile.line.baud));
    // The port comes last because it alone can be turned down here; by then the other settings are
    // filled in, and the message speaks of the port only.
    choosePort(profile.line.port);
}

void SettingsKeeper::choosePort(const QString &port)
{
    QComboBox *ports = list(PortList);
    const int position = ports->findText(port);
    // The list runs from COM1 upwards, so the number is the position plus one: COM3 at position 2
    // asks for port 3. A port not in the list stops at the first test, before portPresent could be
    // asked for number 0.
    if (position < 0 || !m_link.portPresent(position + 1)) {
        m_panel.showMessage({QStringLiteral("设置方案的端口 %1 在本机上没有设备，端口仍为 %2。").arg(port, ports->currentText()),
                             QStringLiteral("打开设置方案"), false});
        return;
    }
    ports->setCurrentIndex(position);
    m_link.Combo1_Click();
}

// A rate that is not in the list is left typed there, and the link's handler runs all the same.
void SettingsKeeper::chooseRate(const QString &rate)
{
    PutText(list(RateList), rate);
    m_link.Combo2_Click();
}

QString ProfileProblemWords(const ProfileProblem &problem)
{
    // There is no default case, so a compiler that checks enum switches can point out a
    // ProfileError added without words. None leaves the switch and gives an empty text.
    switch (problem.error) {
    case ProfileError::None:
        break;
    case ProfileError::Unreadable:
        return QStringLiteral("无法读取文件：%1").arg(problem.detail);
    case ProfileError::NotJson:
        return problem.detail.isEmpty() ? QStringLiteral("不是 JSON 格式。")
                                        : QStringLiteral("不是 JSON 格式：%1").arg(problem.detail);
    case ProfileError::NotAProfile:
        return QStringLiteral("不是 KX4816N 设置方案（缺少 \"kx4816n-profile\"）。");
    case ProfileError::OtherVersion:
        return QStringLiteral("设置方案的版本为 %1，本程序只读版本 1。").arg(problem.value);
    case ProfileError::Missing:
        return QStringLiteral("缺少 %1。").arg(problem.key);
    case ProfileError::WrongType:
        return QStringLiteral("%1 的类型不对（%2）：传感器和 MODBUS 的值、端口和校验位是带引号的文字，波特率、数据位和停止位是整数。")
            .arg(problem.key, problem.value);
    // A row of 0 or more marks a sensor parameter, whose words depend on its bound; a negative row
    // gets the rule for the serial line.
    case ProfileError::RefusedValue:
        return QStringLiteral("%1 的值 %2 不可用：").arg(problem.key, problem.value)
            + (problem.row >= 0 ? RowRefusalWords(problem.row, problem.value) : LineRule);
    }
    return {};
}
