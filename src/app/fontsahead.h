#pragma once

#include <QThread>

#include <memory>

// Reads the system's font configuration on a thread of its own while QApplication's
// constructor connects to the display, which is mostly waiting. The form's first font
// needs the configuration; read there, it came after that wait instead of within it.
// Where the platform's font database needs no such reading (Windows), it does nothing.
class FontsAhead
{
public:
    FontsAhead();
    // A program that ends before asking waits for the reading rather than cut it off.
    ~FontsAhead() { wait(); }

    FontsAhead(const FontsAhead &) = delete;
    FontsAhead &operator=(const FontsAhead &) = delete;

    // Before the first font: Qt would otherwise read the configuration a second time beside it.
    void wait()
    {
        if (m_reader)
            m_reader->wait();
    }

private:
    std::unique_ptr<QThread> m_reader;
};
