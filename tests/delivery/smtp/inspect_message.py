#!/usr/bin/python3
"""Reads a received message with Python's email package and prints what it found.

Usage: inspect_message.py MESSAGE.eml [ATTACHED_FILE]...

Prints one fact per line as name=value, the value with backslash escapes (\\r, \\n, \\\\), so the
test compares them without parsing anything itself. Each ATTACHED_FILE is compared byte for
byte with the decoded attachment in the same position.
"""
import email
import email.policy
import email.utils
import sys


def out(name, value):
    text = "" if value is None else str(value)
    print(name + "=" + text.encode("unicode_escape").decode("ascii"))


def main():
    raw = open(sys.argv[1], "rb").read()
    files = sys.argv[2:]
    msg = email.message_from_bytes(raw, policy=email.policy.compat32)
    for header in ("From", "TO", "Subject", "X-Mailer", "MIME-Version", "Message-Id", "Date",
                   "Reply-To"):
        out(header.lower(), msg[header])
    # Header bytes as sent (8-bit text is ISO-8859-1 here), which the parser above replaces.
    for line in raw.split(b"\r\n\r\n", 1)[0].split(b"\r\n"):
        if line.startswith(b"Subject: "):
            out("subject_raw", line[len(b"Subject: "):].decode("latin-1"))
    # The subject as a modern reader shows it: folding undone, encoded words decoded.
    modern = email.message_from_bytes(raw, policy=email.policy.default)
    out("subject_decoded", modern["Subject"])
    out("to_addresses", ",".join(a for _, a in email.utils.getaddresses(modern.get_all("TO", []))))
    out("from_name", email.utils.parseaddr(str(modern["From"]))[0])
    out("longest_header_line",
        max(len(line) for line in raw.split(b"\r\n\r\n", 1)[0].split(b"\r\n")))
    try:
        out("date_parsed", email.utils.parsedate_to_datetime(msg["Date"]).isoformat())
    except (TypeError, ValueError):
        out("date_parsed", "")
    out("content_type", msg.get_content_type())
    out("boundary", msg.get_boundary())
    out("defects", sum(len(part.defects) for part in msg.walk()))
    parts = msg.get_payload() if msg.is_multipart() else [msg]
    out("parts", len(parts))
    text = parts[0]
    out("text_type", text.get_content_type())
    out("text_charset", text.get_content_charset())
    out("text_encoding", text["Content-Transfer-Encoding"])
    out("text_body", text.get_payload(decode=True).decode("latin-1"))
    for i, part in enumerate(parts[1:]):
        data = part.get_payload(decode=True)
        out("attachment%d_type" % i, part.get_content_type())
        out("attachment%d_filename" % i, part.get_filename())
        out("attachment%d_disposition" % i, part.get_content_disposition())
        out("attachment%d_size" % i, len(data))
        if i < len(files):
            with open(files[i], "rb") as f:
                out("attachment%d_equal" % i, int(f.read() == data))


main()
