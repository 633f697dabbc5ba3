#!/usr/bin/env python3
"""Packs docs/help.html into the single-file web archive (MHTML) shipped beside the program.

Run after editing docs/help.html:  /usr/bin/python3 tools/make_help_mht.py
"""
import email.charset
from email.header import Header
import email.policy
import pathlib
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

root = pathlib.Path(__file__).resolve().parent.parent
html = (root / "docs" / "help.html").read_text(encoding="utf-8")

msg = MIMEMultipart("related", type="text/html")
msg["Subject"] = Header("禾启电费发票收据打印操作说明", "utf-8")
part = MIMEText(html, "html", "utf-8")  # base64 body: safe for any mail/MHTML reader
part["Content-Location"] = "file:///help.htm"
msg.attach(part)
msg.set_boundary("----=_NextPart_heqi_help")  # stable output: regenerating changes nothing
data = msg.as_bytes(policy=email.policy.compat32.clone(linesep="\r\n"))
(root / "docs" / "help.mht").write_bytes(data)
print("wrote docs/help.mht", len(data), "bytes")
