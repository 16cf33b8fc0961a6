#pragma once

#include "session/portrouter.h"

#include <QDialog>
#include <QMap>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// 网络串口: gives one of COM1 to COM25 a serial server's host:port, or takes it
// back. Non-modal; what it sets goes to the window at once, used from the next
// open of that COMn.
class NetworkPortsDialog : public QDialog
{
    Q_OBJECT

public:
    using Setter = std::function<void(int number, const std::optional<SerialServer> &server)>;

    NetworkPortsDialog(const QMap<int, SerialServer> &servers, Setter setter, QWidget *parent = nullptr);

    // The chosen COMn is given the address typed, which must read as HOST:PORT.
    bool assign();
    // The chosen COMn is its serial line again.
    void remove();

private:
    int chosen() const;
    void choose(int row);
    void showServers();

    QMap<int, SerialServer> m_servers;
    Setter m_setter;
    QTableWidget *m_table;
    QComboBox *m_com;
    QLineEdit *m_address;
    QLabel *m_problem;
};
