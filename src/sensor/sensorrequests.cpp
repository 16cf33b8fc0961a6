#include "sensorrequests.h"

#include "numberrules.h"
#include "panel.h"

RequestBytes BoxReadRequest(const Panel &panel, quint8 firstRegister, quint8 count)
{
    return {RoundedDownByte(panel.text(Box::txtStationID)),
            RoundedHalfEvenByte(panel.text(Box::txtFunID)),
            0x00,
            firstRegister,
            0x00,
            count};
}
