#pragma once

#include "cli/recordwriter.h"
#include "sensor/busscan.h"

#include <QString>
#include <QtGlobal>

#include <optional>

class QCommandLineParser;
class RequestEngine;
class SerialControl;


// The plan of scan from --baud (repeated), --from, --to, --for and --timeout;
// the reason when one of them is refused.
std::optional<QString> ScanRefusal(const QCommandLineParser &parser, ScanPlan *plan);

// One line of scan's output: address baud status moisture voltage mode wake sleep,
// the values empty for a conflict or a device that refuses.
Record ScanRecord(const ScanEntry &entry);

struct ScanCommandResult
{
    int code = 0;
    QString reason; // for standard error, when the code is not 0
};

// kx4816n-cli scan: the records once the scan is over, in order of rate and
// address; 0 when anything answered, 3 when nothing did, 2 for the port.
ScanCommandResult RunScanCommand(const ScanPlan &plan, const QString &portShown, SerialControl &port,
                                 RequestEngine &engine, RecordWriter &writer);
