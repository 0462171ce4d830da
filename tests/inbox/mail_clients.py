#!/usr/bin/env python3
"""Mails as real mail programs and tools here make them, from reports.

For every NAME.txt in FOLDER (a report pasted as text, UTF-8, LF line ends)
and NAME.nfo beside it (the report's own bytes), writes NAME.HOW.eml for each
way HOW below and prints one line "NAME<TAB>HOW<TAB>FILE" for it. A way that
cannot carry the text (a character set without one of its characters) is
left out, and printed with "-" for FILE.

The re-wrappings: Python's textwrap as it comes and keeping its spaces,
coreutils' fold -s, Vim's gq, GNU fmt, format=flowed with and without DelSp
(its spaces kept at the ends of hard lines, or trimmed as RFC 3676 asks, or
its header lost); the character sets: the text pasted in a mail in
ISO-8859-1, ISO-8859-15 or windows-1252 (Python's email encodes it), attached
in one of them, and the report's own file attached under such a charset
without being converted.
"""
import email.policy
import pathlib
import subprocess
import sys
import tempfile
import textwrap
from email.message import EmailMessage

BEFORE = "Hi TyX,\n\nhere is my application:\n\n"
AFTER = "\n-- \nZark\n"
CHARSETS = ["iso-8859-1", "iso-8859-15", "windows-1252"]


def each_line(text, wrap):
    return "\n".join(piece for line in text.split("\n") for piece in wrap(line))


def textwrapped(width, keep_spaces=False, every_line=False):
    def wrap(line):
        if len(line) <= width and not every_line:
            return [line]
        return textwrap.wrap(line, width, drop_whitespace=not keep_spaces) or [""]
    return lambda text: each_line(text, wrap)


def run_tool(command, text):
    with tempfile.NamedTemporaryFile("wb", suffix=".txt", delete=False) as file:
        file.write(text.encode("utf-8"))
    path = pathlib.Path(file.name)
    try:
        result = subprocess.run(command + [str(path)], capture_output=True, check=True)
        out = result.stdout if result.stdout else path.read_bytes()
    finally:
        path.unlink()
    return out.decode("utf-8", errors="surrogateescape")


def folded(width, trim=False):
    def wrap(text):
        out = run_tool(["fold", "-s", "-w", str(width)], text)
        return "\n".join(line.rstrip(" ") for line in out.split("\n")) if trim else out
    return wrap


def vim_formatted(width):
    def wrap(text):
        return run_tool(["vim", "-es", "-u", "NONE", "-i", "NONE", "-c", f"set tw={width} fo=tq nojoinspaces",
                         "-c", rf"g/\%{width + 1}v/normal! gqq", "-c", "wq"], text)
    return wrap


def fmt_formatted(width):
    return lambda text: run_tool(["fmt", "-w", str(width)], text)


def flowed(width, delsp=False, trim=False, stuff=True):
    """RFC 3676: soft breaks end in a space; with DelSp the space is added."""
    def wrap(line):
        pieces = []
        while len(line) > width:
            if delsp:
                cut = width - 1
                pieces.append(line[:cut] + " ")
            else:
                cut = line.rfind(" ", 0, width) + 1
                if cut <= 0:
                    break
                pieces.append(line[:cut])
            line = line[cut:]
        pieces.append(line.rstrip(" ") if trim else line)
        return [" " + p if stuff and (p.startswith(" ") or p.startswith("From ") or p.startswith(">")) else p
                for p in pieces]
    return lambda text: each_line(text, wrap)


WRAPS = {
    "textwrap-72": (textwrapped(72), {}),
    "textwrap-78": (textwrapped(78), {}),
    "textwrap-72-every-line": (textwrapped(72, every_line=True), {}),
    "textwrap-72-keeping": (textwrapped(72, keep_spaces=True), {}),
    "textwrap-78-keeping": (textwrapped(78, keep_spaces=True), {}),
    "fold-72": (folded(72), {}),
    "fold-78": (folded(78), {}),
    "fold-72-trimmed": (folded(72, trim=True), {}),
    "vim-72": (vim_formatted(72), {}),
    "fmt-72": (fmt_formatted(72), {}),
    "flowed-72": (flowed(72), {"format": "flowed"}),
    "flowed-66": (flowed(66), {"format": "flowed"}),
    "flowed-78-delsp": (flowed(78, delsp=True), {"format": "flowed", "delsp": "yes"}),
    "flowed-72-trimmed": (flowed(72, trim=True), {"format": "flowed"}),
    "flowed-72-unlabelled": (flowed(72), {}),
    "flowed-72-unlabelled-unstuffed": (flowed(72, stuff=False), {}),
    "flowed-72-delsp-unlabelled-unstuffed": (flowed(72, delsp=True, stuff=False), {}),
}


def message(subject):
    mail = EmailMessage()
    mail["From"] = "Zark <zark@example.org>"
    mail["To"] = "hexfern@tyx.example"
    mail["Subject"] = subject
    mail["Date"] = "Tue, 14 Nov 2023 22:13:20 +0000"
    return mail


def with_text(body, params, charset="utf-8"):
    mail = message("application")
    raw = body.encode(charset, errors="surrogateescape")
    # bytes, so that the text goes as it is (fold may cut a UTF-8 character)
    mail.set_content(raw, "text", "plain", cte="quoted-printable")
    mail.set_param("charset", charset)
    for name, value in params.items():
        mail.set_param(name, value)
    return mail


def main():
    folder = pathlib.Path(sys.argv[1])
    for source in sorted(folder.glob("*.txt")):
        name = source.stem
        text = source.read_text("utf-8")
        report = (folder / (name + ".nfo")).read_bytes()
        mails = {}
        for how, (wrap, params) in WRAPS.items():
            mails[how] = with_text(BEFORE + wrap(text) + AFTER, params)
        for charset in CHARSETS:
            try:
                text.encode(charset)
            except UnicodeEncodeError:
                mails["pasted-" + charset] = mails["attached-" + charset] = None
            else:
                mails["pasted-" + charset] = with_text(BEFORE + text + AFTER, {}, charset)
                attached = message("application")
                attached.set_content("Hi, my application is attached.\n")
                attached.add_attachment(text, subtype="plain", charset=charset, filename="apply.nfo")
                mails["attached-" + charset] = attached
            unconverted = message("application")
            unconverted.set_content("Hi, my application is attached.\n")
            unconverted.add_attachment(report, "text", "plain", filename="apply.nfo")
            unconverted.get_payload()[1].set_param("charset", charset)
            mails["attached-unconverted-" + charset] = unconverted
        for how, mail in mails.items():
            if mail is None:
                print(f"{name}\t{how}\t-")
                continue
            path = folder / f"{name}.{how}.eml"
            policy = email.policy.SMTP if how.startswith("attached") else email.policy.default
            path.write_bytes(mail.as_bytes(policy=policy))
            print(f"{name}\t{how}\t{path}")


if __name__ == "__main__":
    main()
