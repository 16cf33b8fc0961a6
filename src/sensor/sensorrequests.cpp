/*
 * Builds a register read whose address and function code are taken from the panel's text boxes at
 * the moment of the call.
 */
#include "sensor/sensorrequests.h"

#include "sensor/numberrules.h"
#include "sensor/panel.h"

RequestBytes BoxReadRequest(const Panel &panel, quint16 first, quint8 count)
{
    return ReadRequest(RoundedDownByte(panel.text(Box::txtStationID)), first, count,
                       RoundedHalfEvenByte(panel.text(Box::txtFunID)));
}
