#include "app/fontsahead.h"

#include <fontconfig/fontconfig.h>

// The configuration files and the font caches: most of what the font database's first
// filling costs. Qt's FcInit() then finds them read.
FontsAhead::FontsAhead()
    : m_reader(QThread::create([] { FcInit(); }))
{
    m_reader->start();
}
