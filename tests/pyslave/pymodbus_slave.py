"""An independent Modbus RTU slave for the tool: Debian's pymodbus 3.0.

Usage: /usr/bin/python3 pymodbus_slave.py DEVICE [FROZEN]

Serves one store of holding registers for unit ids 1 and 250 on DEVICE at
9600 baud, prints "ready" once it listens and exits on SIGTERM. FROZEN, a
store index 0 to 10, makes the stores of 0x0A01 + FROZEN leave their read-back
register as it was, as a sensor would that refused them silently.
"""

import asyncio
import logging
import signal
import sys

from pymodbus.datastore import (
    ModbusServerContext,
    ModbusSlaveContext,
    ModbusSparseDataBlock,
)
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.server import StartAsyncSerialServer

LIVE = [3333, 3100, 1000, 0, 10, 360]
ITEMS = [200, 2200, 0, 10000, 11619, 9590, 352, 2352]
RAW_VOLTAGES = [867, 1000]
STORES = 0x0A01
STORE_COUNT = 11
# Stores at 0x0A01 + k read back at 3 + k, as on the sensor, so that the tool
# can see through its own reads what pymodbus made of a store.
MIRROR = 3


class SensorRegisters(ModbusSparseDataBlock):
    frozen = None

    def setValues(self, address, values, use_as_default=False):
        super().setValues(address, values, use_as_default)
        if STORES <= address < STORES + STORE_COUNT and address - STORES != self.frozen:
            super().setValues(address - STORES + MIRROR, values, use_as_default)


async def serve(device, frozen):
    registers = SensorRegisters(
        {0: LIVE + ITEMS + RAW_VOLTAGES, STORES: [0] * STORE_COUNT})
    registers.frozen = frozen
    store = ModbusSlaveContext(hr=registers, zero_mode=True)
    context = ModbusServerContext(slaves={1: store, 250: store}, single=False)
    server = await StartAsyncSerialServer(
        context=context, framer=ModbusRtuFramer, port=device, baudrate=9600,
        defer_start=True)
    await server.start()
    if server.transport is None:
        sys.exit(f"pymodbus_slave: cannot open {device}")

    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    print("ready", flush=True)
    await stop.wait()
    # pymodbus logs the cancelling of its handler, its own orderly end, as an error.
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
    await server.shutdown()


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    asyncio.run(serve(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else None))
