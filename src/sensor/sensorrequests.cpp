#include "sensor/sensorrequests.h"

#include "sensor/numberrules.h"
#include "sensor/panel.h"

RequestBytes BoxReadRequest(const Panel &panel, quint8 firstRegister, quint8 count)
{
    return {RoundedDownByte(panel.text(Box::txtStationID)),
            RoundedHalfEvenByte(panel.text(Box::txtFunID)),
            0x00,
            firstRegister,
            0x00,
            count};
}
