#!/usr/bin/env python3
"""Loopback stand-in for the map's web services, for tests.

Prints the port it listens on, then serves until killed:
  /tiles/Z/X/Y.png   a plain 256x256 PNG tile
  /geocode?address=A the answer chosen by A: "ok ..." gives one place,
                     "none" an empty list, "limit" 429, "denied" 403,
                     "unauthorized" 401, "bad" 400, "broken" 500,
                     "slow" answers after 5 seconds, "garbage" non-JSON 200
  /reverse?lat=..&lon=..   one address
  /elevation?lat=..&lon=..[&key=K] one elevation; the key "wrong" gives 403
  /layer.kml         a KML file of one line and one area
  /requests          the paths asked so far, one a line (keys shown as they came)
"""
import json
import struct
import sys
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlparse, parse_qs

asked = []


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


TILE = png(256, 256, (170, 211, 223))
KML = """<?xml version="1.0"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Placemark><name>Road</name><LineString><coordinates>37.0,55.0 37.5,55.5</coordinates></LineString></Placemark>
<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>30,50 31,50 31,51 30,50</coordinates>
</LinearRing></outerBoundaryIs></Polygon></Placemark></Document></kml>"""


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, code, body, kind="application/json"):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urlparse(self.path)
        query = {k: v[0] for k, v in parse_qs(url.query).items()}
        if url.path == "/requests":
            self.answer(200, "\n".join(asked), "text/plain")
            return
        asked.append(self.path)
        if url.path.startswith("/tiles/"):
            self.answer(200, TILE, "image/png")
        elif url.path == "/geocode":
            address = query.get("address", "")
            word = address.split(" ")[0]
            codes = {"limit": 429, "denied": 403, "unauthorized": 401, "bad": 400, "broken": 500}
            if word == "ok":
                self.answer(200, json.dumps([{"lat": "55.755800", "lon": "37.617300", "type": "city"},
                                             {"lat": 1, "lon": 2}]))
            elif word == "none":
                self.answer(200, "[]")
            elif word == "garbage":
                self.answer(200, "<html>")
            elif word == "slow":
                time.sleep(5)
                self.answer(200, "[]")
            else:
                self.answer(codes.get(word, 500), "{}")
        elif url.path == "/reverse":
            self.answer(200, json.dumps({"lat": query.get("lat"), "lon": query.get("lon"),
                                         "address": {"road": "Tverskaya", "house_number": "7", "city": "Moscow",
                                                     "postcode": "125009", "country": "Russia",
                                                     "country_code": "ru", "state": "Moscow"},
                                         "display_name": "Tverskaya 7, Moscow"}))
        elif url.path == "/elevation" and query.get("key") == "wrong":
            self.answer(403, "{}")
        elif url.path == "/layer.kml":
            self.answer(200, KML, "application/vnd.google-earth.kml+xml")
        elif url.path == "/elevation":
            self.answer(200, json.dumps([{"lat": query.get("lat"), "lon": query.get("lon"), "elevation": 151.5}]))
        else:
            self.answer(404, "{}")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
