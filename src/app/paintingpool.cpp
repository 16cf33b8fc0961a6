/*
 * Limits Qt's global thread pool to a single worker thread.
 */
#include "app/paintingpool.h"

#include <QThreadPool>

void ConfinePaintingPool()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}
