"""A scripted Modbus RTU peer on one end of a pseudo-terminal pair.

Usage: /usr/bin/python3 scripted_peer.py DEVICE REQUEST=REPLY ...

REQUEST is the hex of bytes 0 to 5 of a request, REPLY the hex of the bytes
sent back for it, exactly as given (bad CRCs, exceptions, noise and all);
REPLY@MS sends it MS milliseconds late, as a slow or confused device would.
Prints "ready" once it listens; a request it has no reply for goes unanswered.
"""

import os
import sys
import termios
import time
import tty


def main():
    device = sys.argv[1]
    script = {}
    for pair in sys.argv[2:]:
        request, reply = pair.split("=")
        reply, _, late = reply.partition("@")
        script[bytes.fromhex(request)] = (bytes.fromhex(reply), int(late or 0))
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    termios.tcflush(fd, termios.TCIOFLUSH)
    print("ready", flush=True)
    pending = b""
    while True:
        chunk = os.read(fd, 256)
        if not chunk:
            return
        pending += chunk
        while len(pending) >= 8:
            entry = script.get(pending[:6])
            if entry is None:
                pending = pending[1:]
                continue
            reply, late = entry
            time.sleep(late / 1000)
            os.write(fd, reply)
            pending = pending[8:]


if __name__ == "__main__":
    main()
