#!/usr/bin/env python3
"""Runs a command in a network of its own and lets only this OS user reach its ports.

The local backend's emulators listen on loopback ports with no credential of their own: any
process of any user on the machine could read every account, document and file, or make
itself staff. This guard keeps them out of the machine's network altogether:

    loopback_guard.py --expose PORT[,PORT...] -- COMMAND [ARG...]

1. binds 127.0.0.1:PORT for each exposed port, in the machine's network;
2. moves itself into a new network namespace (and, for a user other than root, a user
   namespace of its own) that holds only a loopback interface, and starts COMMAND there:
   everything COMMAND opens, on any port, is unreachable from the machine;
3. relays each connection to an exposed port to the same port inside, once the kernel
   says the connecting socket belongs to the user who started the guard (sock_diag, the
   interface `ss` uses); any other user's connection is reset unread.

The port numbers are the same inside and out, so addresses that the emulators write into
their answers (links, Host headers) keep working from outside.

    loopback_guard.py --probe

says whether this machine allows the guard ("sealed") or why not, and exits 0 or 1.
The guard exits with COMMAND's status; a signal that ends the guard ends COMMAND too.
"""
import ctypes
import errno
import fcntl
import os
import signal
import socket
import struct
import subprocess
import sys
import threading

CLONE_NEWNET = 0x40000000
CLONE_NEWUSER = 0x10000000
SIOCGIFFLAGS = 0x8913
SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1
NETLINK_SOCK_DIAG = 4
SOCK_DIAG_BY_FAMILY = 20
NLM_F_REQUEST = 1
NLMSG_ERROR = 2
INET_DIAG_NOCOOKIE = 0xFFFFFFFF


def log(text):
    print(f"[loopback guard] {text}", file=sys.stderr, flush=True)


class Owners:
    """Who owns the local end of a TCP connection, asked of the machine's kernel.

    The netlink socket is made before the guard leaves the machine's network, so its
    questions are about the machine's sockets, not the guard's new network.
    """

    def __init__(self):
        self.sock = socket.socket(socket.AF_NETLINK, socket.SOCK_DGRAM, NETLINK_SOCK_DIAG)
        self.lock = threading.Lock()
        self.seq = 0

    def uid_of(self, local, remote):
        """The uid of the IPv4 TCP socket bound to `local` and connected to `remote`, or None."""
        sockid = struct.pack(
            "!HH16s16s",
            local[1],
            remote[1],
            socket.inet_aton(local[0]).ljust(16, b"\0"),
            socket.inet_aton(remote[0]).ljust(16, b"\0"),
        ) + struct.pack("=III", 0, INET_DIAG_NOCOOKIE, INET_DIAG_NOCOOKIE)
        request = struct.pack("=BBBBI", socket.AF_INET, socket.IPPROTO_TCP, 0, 0, 0xFFFFFFFF) + sockid
        with self.lock:
            self.seq += 1
            header = struct.pack("=IHHII", 16 + len(request), SOCK_DIAG_BY_FAMILY, NLM_F_REQUEST, self.seq, 0)
            self.sock.send(header + request)
            while True:
                answer = self.sock.recv(8192)
                if len(answer) < 16:
                    return None
                _, kind, _, seq, _ = struct.unpack_from("=IHHII", answer)
                if seq != self.seq:
                    continue  # an answer to an earlier question that timed out
                if kind == NLMSG_ERROR or len(answer) < 16 + 72:
                    return None
                return struct.unpack_from("=I", answer, 16 + 64)[0]


def leave_machine_network():
    """Moves this process into a network with only loopback (raises OSError when refused)."""
    libc = ctypes.CDLL(None, use_errno=True)
    uid, gid = os.getuid(), os.getgid()
    flags = CLONE_NEWNET if os.geteuid() == 0 else CLONE_NEWUSER | CLONE_NEWNET
    if libc.unshare(flags) != 0:
        e = ctypes.get_errno()
        raise OSError(e, "unshare: " + os.strerror(e))
    if flags & CLONE_NEWUSER:
        # The same uid and gid inside, so the files it writes stay the user's own.
        with open("/proc/self/setgroups", "w") as f:
            f.write("deny")
        with open("/proc/self/uid_map", "w") as f:
            f.write(f"{uid} {uid} 1")
        with open("/proc/self/gid_map", "w") as f:
            f.write(f"{gid} {gid} 1")
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        flags_now = struct.unpack_from("=16sH", fcntl.ioctl(s, SIOCGIFFLAGS, struct.pack("=16sH", b"lo", 0)))[1]
        fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("=16sH", b"lo", flags_now | IFF_UP))


def reset(sock):
    """Closes with a reset, so the other side sees a refusal, not an empty answer."""
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    sock.close()


def pump(src, dst, broken):
    try:
        while True:
            data = src.recv(1 << 16)
            if not data:
                break
            dst.sendall(data)
        dst.shutdown(socket.SHUT_WR)
    except OSError:
        # One side dropped: the other is dropped too, as a direct connection would be.
        broken.set()
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def relay(client, peer, port, owners, owner_uid):
    try:
        uid = owners.uid_of(peer, ("127.0.0.1", port))
    except OSError as e:
        uid = None
        log(f"could not ask who connected to port {port}: {e}")
    if uid != owner_uid:
        log(f"refused a connection to port {port} from uid {uid if uid is not None else 'unknown'}")
        reset(client)
        return
    try:
        inner = socket.create_connection(("127.0.0.1", port))
    except OSError:
        reset(client)  # not listening yet: refused, as it would be without the guard
        return
    for s in (client, inner):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    broken = threading.Event()
    back = threading.Thread(target=pump, args=(inner, client, broken), daemon=True)
    back.start()
    pump(client, inner, broken)
    back.join()
    if broken.is_set():
        reset(client)
        reset(inner)
    else:
        client.close()
        inner.close()


def serve(listener, port, owners, owner_uid):
    while True:
        try:
            client, peer = listener.accept()
        except OSError as e:
            if e.errno in (errno.EINTR, errno.ECONNABORTED, errno.EMFILE, errno.ENFILE):
                continue
            return
        threading.Thread(target=relay, args=(client, peer, port, owners, owner_uid), daemon=True).start()


def probe():
    """Whether the guard can run here: a namespace, loopback inside, and the owner lookup."""
    try:
        owners = Owners()
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            with socket.create_connection(listener.getsockname()) as c:
                if owners.uid_of(c.getsockname(), listener.getsockname()) != os.getuid():
                    print("the kernel does not say who owns a loopback connection (sock_diag)")
                    return 1
        leave_machine_network()
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
    except OSError as e:
        print(f"this machine does not allow a private network namespace ({e.strerror or e})")
        return 1
    print("sealed")
    return 0


def main(argv):
    if argv[1:] == ["--probe"]:
        return probe()
    if len(argv) < 5 or argv[1] != "--expose" or argv[3] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    ports = [int(p) for p in argv[2].split(",") if p]
    command = argv[4:]
    owner_uid = os.getuid()
    owners = Owners()
    listeners = []
    for port in ports:
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(("127.0.0.1", port))
        s.listen(256)
        listeners.append((s, port))
    leave_machine_network()
    child = subprocess.Popen(command)

    def stop(signum, _frame):
        try:
            child.send_signal(signum)
        except OSError:
            pass

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)
    for s, port in listeners:
        threading.Thread(target=serve, args=(s, port, owners, owner_uid), daemon=True).start()
    while True:
        try:
            code = child.wait()
            break
        except InterruptedError:
            continue
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main(sys.argv))
