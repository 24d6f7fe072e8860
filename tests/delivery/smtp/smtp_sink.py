#!/usr/bin/python3
"""A real SMTP server on loopback for the mail client's tests and benchmark.

Usage: smtp_sink.py [--bulk-data] [OUTPUT_FOLDER]

Listens on 127.0.0.1 on a free port and prints the port on a line of its own once it accepts
connections. Each message received is stored as messageN.eml (the data as received, dots
unstuffed) and messageN.envelope (MAIL FROM, then one RCPT TO per line) in OUTPUT_FOLDER, or
dropped when no folder is given. Runs until SIGTERM or SIGINT.

Stock aiosmtpd reads message data line by line, a few microseconds a line, which caps it at
a few MB/s of Base64. With --bulk-data the DATA command takes the data in large reads and
looks for the ending "CR LF . CR LF" itself (the rest of the dialogue is aiosmtpd's own), so a
benchmark measures the client rather than the server.
"""
import asyncio
import os
import signal
import sys

from aiosmtpd.smtp import MISSING, SMTP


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


class BulkDataSMTP(SMTP):
    async def smtp_DATA(self, arg):
        if await self.check_helo_needed():
            return
        if not self.envelope.rcpt_tos:
            await self.push("503 Error: need RCPT command")
            return
        if arg:
            await self.push("501 Syntax: DATA")
            return
        await self.push("354 End data with <CR><LF>.<CR><LF>")
        data = bytearray(b"\r\n")  # so that a "." on the first line ends the data too
        while True:
            start = max(0, len(data) - 4)
            chunk = await self._reader.read(1 << 20)
            if not chunk:
                return
            data += chunk
            end = data.find(b"\r\n.\r\n", start)
            if end >= 0:
                break
        # Every line starts after a CR LF here, so unstuffing is one replacement.
        content = bytes(data[:end + 2]).replace(b"\r\n.", b"\r\n")[2:]
        self.envelope.content = self.envelope.original_content = content
        status = await self._call_handler_hook("DATA")
        self._set_post_data_state()
        await self.push("250 OK" if status is MISSING else status)


async def main():
    args = sys.argv[1:]
    protocol = SMTP
    if args and args[0] == "--bulk-data":
        protocol = BulkDataSMTP
        args = args[1:]
    out_dir = args[0] if args else ""
    handler = Sink(out_dir)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: protocol(handler, hostname="sink.test", data_size_limit=256 * 1024 * 1024),
        "127.0.0.1", 0)
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.add_signal_handler(signal.SIGINT, stop.set)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await stop.wait()


asyncio.run(main())
