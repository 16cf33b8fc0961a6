#pragma once

#include "app/filechooser.h"

#include <QObject>

class MainMenu;
class Panel;
class QComboBox;
class QWidget;
class SerialLink;
struct Profile;
struct ProfileProblem;

// The window's settings that come back, driven from the menu bar: the last
// session's, kept in QSettings when the window closes and put back on request,
// and set-up profiles in files. Both only fill boxes and choose port and rate
// through the lists' own handlers; nothing is stored to the sensor or polled,
// and nothing at all happens at start. A file that is refused changes nothing.
class SettingsKeeper : public QObject
{
    Q_OBJECT

public:
    SettingsKeeper(MainMenu &menu, SerialLink &link, Panel &panel, QWidget *window);

    void setFileChooser(FileChooser chooser);

    void saveLastSession();
    void restoreLastSession();

    // Asks for a file and writes the boxes' settings there.
    void saveProfile();
    // Asks for a file and fills the boxes from it.
    void openProfile();

private:
    QComboBox *list(const char *name) const;
    Profile boxesProfile() const;
    void fillBoxes(const Profile &profile);
    // The port a profile names, unless no device is behind it here.
    void choosePort(const QString &port);
    void chooseRate(const QString &rate);

    SerialLink &m_link;
    Panel &m_panel;
    QWidget *m_window;
    FileChooser m_chooser;
};

// Why a profile is refused, in the window's words.
QString ProfileProblemWords(const ProfileProblem &problem);
