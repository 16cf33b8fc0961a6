#pragma once

#include <QString>

// The COMn link in the tool's port folder that points at the simulator's pty.
// Removed on destruction, but only while it still points there: a newer
// simulator may have taken the name over.
class PortLink
{
public:
    PortLink() = default;
    ~PortLink();
    PortLink(const PortLink &) = delete;
    PortLink &operator=(const PortLink &) = delete;

    bool Create(int comNumber, const QString &target, QString *error);

private:
    QString m_path;
    QString m_target;
};
