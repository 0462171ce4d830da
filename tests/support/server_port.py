"""A port on 127.0.0.1 for a server that a test starts itself and that binds
it only later (systemd's socket unit, sshd).

A port the kernel hands out (bind to port 0, then closed) is free only for
that moment: until the server binds it, any other test's bind to port 0 or
outgoing connection may take it, and the test then talks to another test's
server. So the port comes from below the kernel's ephemeral range, which it
never hands out by itself; of those, one nothing holds now, picked at
random so that tests started at once do not pick alike.
"""

import random
import socket


def ephemeral_start():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as ports:
            return int(ports.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768  # the kernel's default


def server_port():
    start = ephemeral_start()
    low = max(1024, start - 16384)
    picker = random.SystemRandom()
    for _ in range(1000):
        port = picker.randrange(low, start)
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                continue
        return port
    raise OSError("no free port on 127.0.0.1 from %d to %d" % (low, start - 1))
