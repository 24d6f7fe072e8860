#!/usr/bin/python3
"""A real SMTP server on loopback for the mail client's tests and benchmark.

Usage: smtp_sink.py [OUTPUT_FOLDER]

Listens on 127.0.0.1 on a free port and prints the port on a line of its own once it accepts
connections. Each message received is stored as messageN.eml (the data as received, dots
unstuffed) and messageN.envelope (MAIL FROM, then one RCPT TO per line) in OUTPUT_FOLDER, or
dropped when no folder is given. Runs until SIGTERM or SIGINT.
"""
import asyncio
import os
import signal
import sys

from aiosmtpd.smtp import SMTP


class Sink:
    def __init__(self, out_dir):
        self.out_dir = out_dir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        if self.out_dir:
            base = os.path.join(self.out_dir, "message%d" % self.count)
            with open(base + ".envelope", "w", encoding="utf-8") as f:
                f.write("\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n")
            with open(base + ".eml.part", "wb") as f:
                f.write(envelope.original_content)
            os.rename(base + ".eml.part", base + ".eml")
        return "250 Message accepted for delivery"


async def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else ""
    handler = Sink(out_dir)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(handler, hostname="sink.test", data_size_limit=256 * 1024 * 1024),
        "127.0.0.1", 0)
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.add_signal_handler(signal.SIGINT, stop.set)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await stop.wait()


asyncio.run(main())
