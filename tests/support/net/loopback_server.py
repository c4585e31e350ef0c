#!/usr/bin/env python3
"""Loopback servers for the network tests; they listen on 127.0.0.1 only.

  loopback_server.py http DIR [--tls]   web fixtures (plain or behind TLS)
  loopback_server.py smtp DIR [--no-starttls]
  loopback_server.py pop3 DIR [--no-starttls]   the maildrop is DIR/maildrop/*.eml
  loopback_server.py ftp DIR [--tls]            user/secret and anonymous on DIR/root

DIR receives the test CA (ca.pem) and a log of what the server saw
(requests.jsonl / mail.jsonl and connections.jsonl / pop3.jsonl / ftp.jsonl). The first line written is "PORT <n>".
"""

import json
import os
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

TEXT = "Привет, мир"


def make_ca(folder):
    """A test CA and a server certificate for 127.0.0.1 and localhost."""
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, cert = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    if os.path.exists(cert):
        return cert, key
    ext = os.path.join(folder, "ext.cnf")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run = lambda *a: subprocess.run(a, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Kestro Test CA",
        "-keyout", ca_key, "-out", ca)
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", csr)
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-days", "2",
        "-extfile", ext, "-out", cert)
    return cert, key


def server_context(folder):
    cert, key = make_ca(folder)
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(cert, key)
    return ctx


class Web(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_folder = "."

    def log_message(self, *args):
        pass

    def record(self, body):
        entry = {"method": self.command, "path": self.path, "headers": dict(self.headers.items()),
                 "body": body.decode("latin-1")}
        with open(os.path.join(self.log_folder, "requests.jsonl"), "a") as f:
            f.write(json.dumps(entry) + "\n")

    def send(self, status, body, content_type="text/plain", extra=()):
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_GET(self):
        self.route(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.route(self.rfile.read(length))

    def route(self, body):
        self.record(body)
        url = urlsplit(self.path)
        path, query = url.path, dict(parse_qsl(url.query))
        parts = path.strip("/").split("/")
        head = parts[0]
        if head == "text":
            # /text/<charset-in-header or none>/<encoding of the bytes>
            declared, actual = parts[1], parts[2]
            ctype = "text/plain" if declared == "none" else "text/plain; charset=" + declared
            self.send(200, TEXT.encode(actual), ctype)
        elif head == "meta":
            page = '<html><head><meta http-equiv="Content-Type" content="text/html; charset=windows-1251">' \
                   '</head><body>' + TEXT + '</body></html>'
            self.send(200, page.encode("cp1251"), "text/html")
        elif head == "redirect":
            n = int(parts[1])
            if n <= 0:
                self.send(200, b"arrived")
            else:
                self.send(302, b"", None, [("Location", "/redirect/%d" % (n - 1))])
        elif head == "loop":
            self.send(302, b"", None, [("Location", "/loop")])
        elif head == "setcookie":
            self.send(200, b"set", extra=[("Set-Cookie", "session=abc123; Path=/")])
        elif head == "echocookie":
            self.send(200, (self.headers.get("Cookie") or "").encode())
        elif head == "headers":
            names = ("User-Agent", "Accept", "Accept-Charset")
            self.send(200, "\n".join("%s: %s" % (n, self.headers.get(n, "")) for n in names).encode())
        elif head == "status":
            self.send(int(parts[1]), b"error page body")
        elif head == "slow":
            # a first byte, then silence longer than the client waits
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"a")
            self.wfile.flush()
            time.sleep(float(query.get("s", "7")))
            self.wfile.write(b"b")
        elif head == "large":
            size = int(query.get("size", "1048576"))
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            block = bytes(range(256)) * 256
            left = size
            while left > 0:
                chunk = block[:min(left, len(block))]
                self.wfile.write(chunk)
                left -= len(chunk)
        elif head == "drip":
            # a byte at a time: the read time-out never sees silence
            count, every = int(query.get("n", "1000000")), float(query.get("every", "0.2"))
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(count))
            self.end_headers()
            try:
                for _ in range(count):
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(every)
            except OSError:
                pass
        elif head == "endless":
            # a body without an end, as fast as it is taken
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            block = b"x" * 65536
            try:
                while True:
                    self.wfile.write(block)
            except OSError:
                pass
        elif head == "claims":
            # a body announced far larger than what comes
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", query.get("size", str(1 << 40)))
            self.end_headers()
            try:
                self.wfile.write(b"a")
                self.wfile.flush()
                time.sleep(float(query.get("s", "30")))
            except OSError:
                pass
        elif head == "echo":
            self.send(200, body, self.headers.get("Content-Type") or "text/plain")
        elif head == "http":
            # the HTTP SMS gateway: the form comes back as the answer
            self.send(200, b"OK " + parts[1].encode() + b" " + body)
        elif head == "api" and parts[1:] == ["soap.html"]:
            self.soap(body)
        else:
            self.send(404, b"no such fixture")

    def soap(self, body):
        import xml.etree.ElementTree as ET
        action = (self.headers.get("SOAPAction") or "").strip('"')
        try:
            root = ET.fromstring(body)
        except ET.ParseError:
            return self.send(400, b"bad xml")
        op = next(iter(root.find("{http://schemas.xmlsoap.org/soap/envelope/}Body")))
        ns = op.tag[1:].split("}")[0]
        name = op.tag.split("}")[1]
        args = {c.tag.split("}")[1]: (c.text or "") for c in op}
        first = next(iter(args.values()), "")
        if first == "http500":
            return self.send(500, b"internal error")
        if first == "fault":
            fault = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
                     '<soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>Server was unable to process request</faultstring>'
                     '</soap:Fault></soap:Body></soap:Envelope>')
            return self.send(500, fault.encode(), "text/xml; charset=utf-8")
        if name == "Auth":
            result = "Вы успешно авторизировались" if args.get("login") == "good" else \
                     "Вы успешно авторизировались." if args.get("login") == "almost" else "Неверный логин"
            inner = "<AuthResult>%s</AuthResult>" % result
        elif name == "SendSMS":
            count = int(args.get("text", "1")) if args.get("text", "").isdigit() else 1
            items = "".join("<string>id%d</string>" % (i + 1) for i in range(count))
            inner = "<SendSMSResult>%s</SendSMSResult>" % items
        elif name == "GetCreditBalance":
            inner = "<GetCreditBalanceResult>12.50</GetCreditBalanceResult>"
        elif name == "GetMessageStatus":
            from xml.sax.saxutils import escape
            inner = "<GetMessageStatusResult>status of %s</GetMessageStatusResult>" % escape(args.get("MessageId", ""))
        else:
            return self.send(500, b"unknown operation")
        envelope = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
                    '<soap:Body><%sResponse xmlns="%s">%s</%sResponse></soap:Body></soap:Envelope>') % (name, ns, inner, name)
        self.send(200, envelope.encode(), "text/xml; charset=utf-8")


def serve_http(folder, tls):
    Web.log_folder = folder
    server = ThreadingHTTPServer(("127.0.0.1", 0), Web)
    server.daemon_threads = True
    if tls:
        server.socket = server_context(folder).wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


def serve_smtp(folder, starttls):
    import asyncio
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import SMTP, AuthResult

    log = os.path.join(folder, "mail.jsonl")

    def note(entry):
        with open(log, "a") as f:
            f.write(json.dumps(entry) + "\n")

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            note({"kind": "mail", "from": envelope.mail_from, "to": envelope.rcpt_tos,
                  "tls": session.ssl is not None, "data": envelope.content.decode("latin-1")})
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, auth_data):
        note({"kind": "auth", "mechanism": mechanism, "tls": session.ssl is not None,
              "login": auth_data.login.decode() if auth_data.login else ""})
        ok = auth_data.login == b"user" and auth_data.password == b"secret"
        return AuthResult(success=ok)

    context = server_context(folder) if starttls else None

    seen = set()

    class Counted(SMTP):
        # one entry per connection: clients that should keep theirs open
        def connection_made(self, transport):
            # called again on the same connection after STARTTLS
            peer = transport.get_extra_info("peername")
            if peer not in seen:
                seen.add(peer)
                with open(os.path.join(folder, "connections.jsonl"), "a") as f:
                    f.write(json.dumps({"peer": "%s:%d" % peer[:2]}) + "\n")
            super().connection_made(transport)

    class Factory(Controller):
        def factory(self):
            return Counted(self.handler, tls_context=context, require_starttls=False,
                           authenticator=authenticator, auth_require_tls=False)

    import socket
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    controller = Factory(Handler(), hostname="127.0.0.1", port=port)
    controller.start()
    print("PORT %d" % port, flush=True)
    threading.Event().wait()


def serve_pop3(folder, starttls):
    """POP3 for user/secret on the files of DIR/maildrop, in name order; each
    command is logged with its connection's number (PASS without the word)."""
    import socketserver
    drop = os.path.join(folder, "maildrop")
    os.makedirs(drop, exist_ok=True)
    log = os.path.join(folder, "pop3.jsonl")
    context = server_context(folder) if starttls else None
    lock = threading.Lock()
    counter = [0]

    def note(conn, command, tls):
        with lock, open(log, "a") as f:
            f.write(json.dumps({"conn": conn, "command": command, "tls": tls}) + "\n")

    class Session(socketserver.StreamRequestHandler):
        def reply(self, text):
            self.wfile.write(text.encode("latin-1") + b"\r\n")
            self.wfile.flush()

        def multi(self, data):
            self.wfile.write(b"+OK\r\n")
            for line in data.split(b"\r\n"):
                self.wfile.write((b"." + line if line.startswith(b".") else line) + b"\r\n")
            self.wfile.write(b".\r\n")
            self.wfile.flush()

        def handle(self):
            with lock:
                counter[0] += 1
                conn = counter[0]
            tls, user, logged = False, "", False
            names = sorted(n for n in os.listdir(drop) if n.endswith(".eml"))
            messages = []
            for n in names:
                with open(os.path.join(drop, n), "rb") as f:
                    messages.append(f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))
            deleted = set()
            self.reply("+OK ready")
            while True:
                line = self.rfile.readline()
                if not line:
                    return
                words = line.decode("latin-1").strip().split(" ")
                verb, args = words[0].upper(), words[1:]
                note(conn, "PASS" if verb == "PASS" else " ".join([verb] + args), tls)
                number = int(args[0]) if args and args[0].isdigit() else 0
                live = 0 < number <= len(messages) and number not in deleted
                if verb == "CAPA":
                    self.wfile.write(b"+OK\r\nUSER\r\nUIDL\r\nTOP\r\n" + (b"STLS\r\n" if context and not tls else b"") + b".\r\n")
                    self.wfile.flush()
                elif verb == "STLS" and context and not tls:
                    self.reply("+OK begin TLS")
                    self.connection = context.wrap_socket(self.connection, server_side=True)
                    self.rfile = self.connection.makefile("rb")
                    self.wfile = self.connection.makefile("wb")
                    tls = True
                elif verb == "USER":
                    user = args[0] if args else ""
                    self.reply("+OK")
                elif verb == "PASS":
                    logged = user == "user" and args == ["secret"]
                    self.reply("+OK logged in" if logged else "-ERR wrong login")
                elif verb == "QUIT":
                    for n in sorted(deleted):
                        os.remove(os.path.join(drop, names[n - 1]))
                    self.reply("+OK bye")
                    return
                elif not logged:
                    self.reply("-ERR log in first")
                elif verb == "NOOP":
                    self.reply("+OK")
                elif verb == "STAT":
                    live_sizes = [len(m) for i, m in enumerate(messages) if i + 1 not in deleted]
                    self.reply("+OK %d %d" % (len(live_sizes), sum(live_sizes)))
                elif verb in ("LIST", "UIDL") and args:
                    if not live:
                        self.reply("-ERR no such message")
                    elif verb == "LIST":
                        self.reply("+OK %d %d" % (number, len(messages[number - 1])))
                    else:
                        self.reply("+OK %d %s" % (number, names[number - 1][:-4]))
                elif verb == "RETR" and live and names[number - 1].startswith("endless"):
                    # a message without an end
                    self.wfile.write(b"+OK\r\n")
                    try:
                        while True:
                            self.wfile.write(b"x" * 998 + b"\r\n")
                    except OSError:
                        return
                elif verb == "RETR" and live:
                    self.multi(messages[number - 1])
                elif verb == "TOP" and live:
                    head = messages[number - 1].split(b"\r\n\r\n", 1)[0]
                    self.multi(head + b"\r\n")
                elif verb == "DELE" and live:
                    deleted.add(number)
                    self.reply("+OK marked")
                elif verb == "RSET":
                    deleted.clear()
                    self.reply("+OK")
                else:
                    self.reply("-ERR not understood")

    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", 0), Session)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


def serve_ftp(folder, tls):
    """FTP on DIR/root for user/secret and for anonymous, both allowed to
    write; with --tls explicit TLS (AUTH TLS) is offered, not required.
    Each command is logged with its connection's number, and each data
    connection that went under TLS as {"data": "tls", "resumed": ...}."""
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
    from pyftpdlib.servers import FTPServer
    import logging
    logging.getLogger("pyftpdlib").setLevel(logging.CRITICAL)
    root = os.path.join(folder, "root")
    os.makedirs(root, exist_ok=True)
    log = os.path.join(folder, "ftp.jsonl")
    lock = threading.Lock()
    counter = [0]
    authorizer = DummyAuthorizer()
    authorizer.add_user("user", "secret", root, perm="elradfmwMT")
    authorizer.add_anonymous(root, perm="elradfmwMT")
    base = TLS_FTPHandler if tls else FTPHandler

    class Handler(base):
        def on_connect(self):
            with lock:
                counter[0] += 1
                self.number = counter[0]

        def pre_process_command(self, line, cmd, arg):
            shown = "PASS" if cmd == "PASS" else (cmd + " " + arg if arg else cmd)
            with lock, open(log, "a") as f:
                f.write(json.dumps({"conn": getattr(self, "number", 0), "command": shown,
                                    "tls": bool(getattr(self, "_ssl_established", False))}) + "\n")
            return super().pre_process_command(line, cmd, arg)

        def ftp_SIZE(self, path):
            name = os.path.basename(path)
            if name.startswith("drip"):
                # a reply a line at a time, without an end: the read time-out never sees silence
                def more():
                    if self.connected:
                        self.push("213-still counting\r\n")
                        self.ioloop.call_later(0.1, more)
                more()
            elif name.startswith("endless"):
                # a reply without an end, as fast as it is taken
                class Endless:
                    def more(self):
                        return b"213-" + b"x" * 998 + b"\r\n"
                self.push_with_producer(Endless())
            else:
                super().ftp_SIZE(path)

    Handler.authorizer = authorizer
    Handler.passive_ports = None
    if tls:
        from pyftpdlib.handlers import TLS_DTPHandler
        from OpenSSL._util import lib as ssl_lib

        class Data(TLS_DTPHandler):
            """Notes each data connection that went under TLS, and whether it
            resumed the session of its control connection."""
            def handle_ssl_established(self):
                with lock, open(log, "a") as f:
                    f.write(json.dumps({"conn": getattr(self.cmd_channel, "number", 0), "data": "tls",
                                        "resumed": bool(ssl_lib.SSL_session_reused(self.socket._ssl))}) + "\n")
                super().handle_ssl_established()

        Handler.dtp_handler = Data
        cert, key = make_ca(folder)
        Handler.certfile = cert
        Handler.keyfile = key
        Handler.tls_control_required = False
        Handler.tls_data_required = False
        # its data channels fail the TLS 1.3 handshake; 1.2 is what clients must support
        from OpenSSL import SSL
        Handler.ssl_options = base.ssl_options | SSL.OP_NO_TLSv1_3
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    mode, folder = sys.argv[1], sys.argv[2]
    if mode == "http":
        serve_http(folder, "--tls" in sys.argv)
    elif mode == "smtp":
        serve_smtp(folder, "--no-starttls" not in sys.argv)
    elif mode == "ftp":
        serve_ftp(folder, "--tls" in sys.argv)
    elif mode == "pop3":
        serve_pop3(folder, "--no-starttls" not in sys.argv)
