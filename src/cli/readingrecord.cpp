/*
 * Turns one poll's result into a record, matching names and values by position.
 */
#include "cli/readingrecord.h"

Record ReadingRecord(const QDateTime &when, quint8 address, const TransactionResult &result)
{
    const QStringList keys = ReadingColumns();
    const QStringList values = ReadingValues(result);
    Record record{{keys.at(0), when.toUTC().toString(Qt::ISODateWithMs)},
                  {keys.at(1), UtcOffsetText(when.offsetFromUtc())},
                  {keys.at(2), QString::number(address), true}};
    // Values start at column 3, after time, offset and address; with the status last,
    // ReadingColumns() must hold four names more than there are values.
    for (int i = 0; i < values.size(); ++i)
        record << Field{keys.at(3 + i), values.at(i), true};
    record << Field{keys.last(), ReadingStatus(result)};
    return record;
}
