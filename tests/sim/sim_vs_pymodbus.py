"""kx4816n-sim against an independent Modbus RTU master: Debian's pymodbus 3.0.

Usage: /usr/bin/python3 sim_vs_pymodbus.py PATH/TO/kx4816n-sim

Each test starts its own simulator (no link, runtime folder in a temporary
directory) and stops it again, so stores of one test never leak into another.
"""

import contextlib
import os
import re
import select
import subprocess
import sys
import tempfile
import time
import unittest

import serial
from pymodbus.client import ModbusSerialClient
from pymodbus.factory import ClientDecoder
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.pdu import ExceptionResponse
from pymodbus.register_read_message import ReadHoldingRegistersRequest
from pymodbus.register_write_message import WriteSingleRegisterRequest

SIM = None
UNIVERSAL = 250
# Seconds: every wait for an answer ends as soon as it is in, so a busy machine
# may take its time; only a check that nothing answers waits out QUIET.
PATIENCE = 30
QUIET = 1
DEFAULT_ITEMS = [200, 2200, 0, 10000, 11619, 9590, 352, 2352]


class Simulator:
    """One kx4816n-sim process and the pty path it announced."""

    def __init__(self, *arguments):
        self.runtime = tempfile.TemporaryDirectory()
        environment = dict(os.environ, XDG_RUNTIME_DIR=self.runtime.name)
        self.process = subprocess.Popen(
            [SIM, "--no-link", *arguments], stdout=subprocess.PIPE, env=environment)
        ready, _, _ = select.select([self.process.stdout], [], [], PATIENCE)
        line = self.process.stdout.readline().decode() if ready else ""
        match = re.match(r"kx4816n-sim: (/dev/\S+) ", line)
        if not match:
            self.stop()
            raise RuntimeError(f"simulator did not announce its pty: {line!r}")
        self.pty = match.group(1)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.runtime.cleanup()


class SimulatorCase(unittest.TestCase):
    arguments = ()

    def setUp(self):
        self.sim = Simulator(*self.arguments)
        self.addCleanup(self.sim.stop)
        self.client = ModbusSerialClient(port=self.sim.pty, baudrate=9600, timeout=PATIENCE)
        self.assertTrue(self.client.connect())
        self.addCleanup(self.client.close)

    @contextlib.contextmanager
    def quiet(self):
        """Reads give up after QUIET seconds of silence, for a check that nothing answers."""
        self.client.socket.timeout = QUIET
        try:
            yield
        finally:
            # pymodbus closes its port after a request that went unanswered.
            if self.client.socket:
                self.client.socket.timeout = PATIENCE

    def read(self, start, count, slave=1):
        reply = self.client.read_holding_registers(start, count, slave=slave)
        self.assertFalse(reply.isError(), reply)
        return reply.registers

    def exchange(self, request, unit):
        """One request, its reply decoded by pymodbus's own RTU framer.

        Every reply address is accepted and returned with the reply: the sensor
        answers 250 from its own address, which pymodbus's client would drop.
        Frames of another function (uploads in mode 1) are passed over.
        """
        self.assertTrue(self.client.connect())
        request.unit_id = unit
        framer = ModbusRtuFramer(ClientDecoder())
        self.client.socket.reset_input_buffer()
        self.client.socket.write(framer.buildPacket(request))
        replies = []
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            # What has come, at least a byte: a fixed size would wait out the time-out for a reply's tail.
            port = self.client.socket
            framer.processIncomingPacket(port.read(max(1, port.in_waiting)), replies.append, unit=0)
            for reply in replies:
                if reply.function_code == request.function_code:
                    return reply.unit_id, reply
        self.fail(f"no reply to {request} at address {unit}")

    def universal(self, request):
        return self.exchange(request, UNIVERSAL)


class Reads(SimulatorCase):
    def test_live_registers_0_to_5(self):
        moisture, voltage, coefficient, mode, wake, sleep = self.read(0, 6)
        self.assertLessEqual(moisture, 10000)
        self.assertTrue(3000 <= voltage <= 3200, voltage)
        self.assertEqual([coefficient, mode, wake, sleep], [1000, 0, 10, 360])

    def test_calibration_items_6_to_13(self):
        self.assertEqual(self.read(6, 8), DEFAULT_ITEMS)

    def test_raw_voltages_14_and_15(self):
        raw_moisture, raw_temperature = self.read(14, 2)
        self.assertTrue(0 < raw_moisture < 4096 and 0 < raw_temperature < 4096)

    def test_whole_map_in_one_read(self):
        registers = self.read(0, 16)
        self.assertEqual(registers[2:6], [1000, 0, 10, 360])
        self.assertEqual(registers[6:14], DEFAULT_ITEMS)

    def test_universal_address_answers_from_own_address(self):
        address, reply = self.universal(ReadHoldingRegistersRequest(6, 8))
        self.assertEqual(address, 1)
        self.assertEqual(reply.registers, DEFAULT_ITEMS)
        address, reply = self.universal(ReadHoldingRegistersRequest(0, 1))
        self.assertEqual((address, len(reply.registers)), (1, 1))


class Stores(SimulatorCase):
    def test_each_store_reads_back(self):
        values = [1, 30, 720, 300, 2500, 100, 9900, 11620, 9591, 400, 2400]
        for offset, value in enumerate(values):
            with self.subTest(register=hex(0x0A01 + offset)):
                reply = self.client.write_register(0x0A01 + offset, value, slave=1)
                self.assertFalse(reply.isError(), reply)
                self.assertEqual((reply.address, reply.value), (0x0A01 + offset, value))
        self.assertEqual(self.read(3, 11), values)

    def test_store_at_universal_address(self):
        address, reply = self.universal(WriteSingleRegisterRequest(0x0A02, 25))
        self.assertEqual((address, reply.address, reply.value), (1, 0x0A02, 25))
        self.assertEqual(self.read(4, 1), [25])

    def test_item_stored_negative_reads_back_in_twos_complement(self):
        self.client.write_register(0x0A09, 65531, slave=1)
        self.assertEqual(self.read(11, 1), [65531])


class AddressChange(SimulatorCase):
    def test_reply_from_old_address_then_answers_at_new(self):
        reply = self.client.write_register(0x0B00, 7, slave=1)
        self.assertFalse(reply.isError(), reply)
        self.assertEqual(reply.value, 7)
        self.assertEqual(self.read(6, 8, slave=7), DEFAULT_ITEMS)
        with self.quiet():
            self.assertTrue(self.client.read_holding_registers(6, 8, slave=1).isError())
        address, _ = self.universal(ReadHoldingRegistersRequest(0, 1))
        self.assertEqual(address, 7)


class Exceptions(SimulatorCase):
    def assertException(self, reply, code):
        self.assertIsInstance(reply, ExceptionResponse)
        self.assertEqual(reply.exception_code, code)

    def test_illegal_function(self):
        self.assertException(self.client.read_input_registers(0, 1, slave=1), 1)

    def test_illegal_data_address(self):
        self.assertException(self.client.read_holding_registers(16, 1, slave=1), 2)
        self.assertException(self.client.read_holding_registers(14, 3, slave=1), 2)
        self.assertException(self.client.write_register(0x0A0C, 1, slave=1), 2)

    def test_illegal_data_value(self):
        self.assertException(self.client.write_register(0x0A01, 2, slave=1), 3)
        self.assertException(self.client.write_register(0x0B00, 251, slave=1), 3)
        self.assertException(self.client.write_register(0x0B00, 0, slave=1), 3)
        self.assertEqual(self.read(3, 1), [0])


class ActiveUpload(SimulatorCase):
    arguments = ("--mode", "1", "--address", "3", "--upload-interval", "50")

    def test_frame_decodes_as_read_of_three_registers(self):
        port = serial.Serial(self.sim.pty, 9600, timeout=PATIENCE)
        self.addCleanup(port.close)
        framer = ModbusRtuFramer(ClientDecoder())
        frames = []
        deadline = time.monotonic() + PATIENCE
        while len(frames) < 2 and time.monotonic() < deadline:
            framer.processIncomingPacket(port.read(11), frames.append, unit=0)
        self.assertGreaterEqual(len(frames), 2, "fewer than two upload frames decoded")
        for frame in frames:
            self.assertEqual(frame.unit_id, 3)
            self.assertEqual(len(frame.registers), 3)
            self.assertEqual(frame.registers[2], 1000)

    def test_storing_mode_0_stops_uploads(self):
        address, reply = self.exchange(WriteSingleRegisterRequest(0x0A01, 0), 3)
        self.assertEqual((address, reply.value), (3, 0))
        self.client.socket.reset_input_buffer()
        with self.quiet():
            self.assertEqual(self.client.socket.read(11), b"")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SIM = sys.argv.pop(1)
    unittest.main(verbosity=2)
