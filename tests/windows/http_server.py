#!/usr/bin/env python3
"""A loopback HTTP server for the download checks.

Usage: http_server.py FOLDER PORT_FILE [DELAY_SECONDS]
Serves the files of FOLDER on 127.0.0.1 at a free port, which it writes to
PORT_FILE once it listens; every answer waits DELAY_SECONDS first, so the
loading dialog stays up long enough to be seen. Missing files get 404.
Each request's path and User-Agent are printed, one line each.
"""
import functools
import http.server
import sys
import time


class DelayedHandler(http.server.SimpleHTTPRequestHandler):
    delay = 0.0

    def do_GET(self):
        print(f"GET {self.path} agent={self.headers.get('User-Agent', '')}", flush=True)
        time.sleep(self.delay)
        super().do_GET()

    def log_message(self, format, *args):
        pass


def main():
    folder, port_file = sys.argv[1], sys.argv[2]
    DelayedHandler.delay = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
    handler = functools.partial(DelayedHandler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        with open(port_file + ".tmp", "w") as out:
            out.write(str(server.server_address[1]))
        import os
        os.replace(port_file + ".tmp", port_file)
        server.serve_forever()


if __name__ == "__main__":
    main()
