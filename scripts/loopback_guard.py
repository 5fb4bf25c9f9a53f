#!/usr/bin/env python3
"""Runs a command in a network of its own and lets only this OS user reach its ports.

The local backend's emulators listen on loopback ports with no credential of their own: any
process of any user on the machine could read every account, document and file, or make
itself staff. This guard keeps them out of the machine's network altogether:

    loopback_guard.py --expose PORT[,PORT...] [--own-origin PORT[,PORT...]] -- COMMAND [ARG...]

1. binds 127.0.0.1:PORT for each exposed port, in the machine's network, and holds [::1]:PORT
   as well (every connection there is reset), so no other user can listen at an address
   that names the same port;
2. moves itself into a new network namespace (and, for a user other than root, a user
   namespace of its own) that holds only a loopback interface, and starts COMMAND there:
   everything COMMAND opens, on any port, is unreachable from the machine;
3. relays a connection to an exposed port to the same port inside only when the kernel says
   (sock_diag, the interface `ss` uses) that the connecting socket is alive (established,
   with a socket of a process behind it) and belongs to the user who started the guard.
   Anything else is reset unread: another user's connection, and one already closed, whose
   orphaned socket the kernel reports as root's;
4. reads each request on a relayed connection before it goes on: a request with an `Origin`
   header (a web page in the owner's browser), a `Host` other than 127.0.0.1 and the port
   it came to (a name rebound to the loopback), an absolute address, a protocol upgrade or
   an ambiguous frame is answered 403 and never reaches COMMAND. A port named in
   --own-origin also takes the `Origin` of its own address: the pages it serves itself post
   their forms back to it.

The port numbers are the same inside and out, so addresses that the emulators write into
their answers (links, Host headers) keep working from outside. Refusals are logged in
summary: the first of a minute as it comes, the rest as counts once a minute.

    loopback_guard.py --probe

says whether this machine allows the guard ("sealed") or why not, and exits 0 or 1.
The guard exits with COMMAND's status; a signal that ends the guard ends COMMAND too.
"""
import collections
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
import time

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
TCP_ESTABLISHED = 1

MAX_HEAD = 64 * 1024  # a request's line and headers together
MAX_LINE = 4096  # a chunk's size line, or a trailer's
SUMMARY_SECONDS = 60


def log(text):
    print(f"[loopback guard] {text}", file=sys.stderr, flush=True)


class Owners:
    """Who owns the local end of a TCP connection, and whether it is alive, asked of the
    machine's kernel.

    The netlink socket is made before the guard leaves the machine's network, so its
    questions are about the machine's sockets, not the guard's new network. Each acceptor
    has one of its own: a flood on one port never waits for another port's questions.
    """

    def __init__(self):
        self.sock = socket.socket(socket.AF_NETLINK, socket.SOCK_DGRAM, NETLINK_SOCK_DIAG)
        self.sock.settimeout(2)
        self.seq = 0

    def lookup(self, local, remote):
        """(state, uid, inode) of the IPv4 TCP socket bound to `local` and connected to
        `remote`, or None when the kernel knows none."""
        sockid = struct.pack(
            "!HH16s16s",
            local[1],
            remote[1],
            socket.inet_aton(local[0]).ljust(16, b"\0"),
            socket.inet_aton(remote[0]).ljust(16, b"\0"),
        ) + struct.pack("=III", 0, INET_DIAG_NOCOOKIE, INET_DIAG_NOCOOKIE)
        request = struct.pack("=BBBBI", socket.AF_INET, socket.IPPROTO_TCP, 0, 0, 0xFFFFFFFF) + sockid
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
            state = answer[16 + 1]
            uid, inode = struct.unpack_from("=II", answer, 16 + 64)
            return state, uid, inode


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


class Refusals:
    """Counts what was refused and logs it in summary: a flood of refusals adds a line a
    minute to the log, not a line a connection."""

    def __init__(self):
        self.lock = threading.Lock()
        self.counts = collections.Counter()
        self.logged_first = False

    def note(self, what):
        with self.lock:
            self.counts[what] += 1
            if self.logged_first:
                return
            self.logged_first = True
        log(f"refused {what} (more refusals are counted and logged once a minute)")

    def flush(self, span="in the last minute"):
        with self.lock:
            counts, self.counts = self.counts, collections.Counter()
            self.logged_first = False
        total = sum(counts.values())
        if total > 1:
            kinds = ", ".join(f"{n} × {what}" for what, n in counts.most_common(4))
            more = "" if len(counts) <= 4 else f", and {sum(n for _, n in counts.most_common()[4:])} of other kinds"
            log(f"refused {total} {span}: {kinds}{more}")

    def report_every(self, seconds):
        while True:
            time.sleep(seconds)
            self.flush()


def reset(sock):
    """Closes with a reset, so the other side sees a refusal, not an empty answer."""
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    sock.close()


class Refused(Exception):
    """A request that must not reach the command: why, as the log and the answer say it."""


class Dropped(Exception):
    """The client went away, or sent what no HTTP request is."""


class Requests:
    """Reads the HTTP requests a client sends on one connection, checks each head, and hands
    on each request's bytes exactly as they came (heads, bodies and chunks)."""

    def __init__(self, client, port, own_origin):
        self.client = client
        self.host = f"127.0.0.1:{port}".encode()
        self.own_origin = f"http://127.0.0.1:{port}".encode() if own_origin else None
        self.buf = b""

    def fill(self):
        data = self.client.recv(1 << 16)
        if not data:
            raise Dropped()
        self.buf += data

    def line(self, limit):
        """One line with its CRLF, as it came."""
        while True:
            end = self.buf.find(b"\r\n")
            if end >= 0:
                if end + 2 > limit:
                    raise Dropped()
                out, self.buf = self.buf[: end + 2], self.buf[end + 2 :]
                return out
            if len(self.buf) > limit:
                raise Dropped()
            self.fill()

    def exactly(self, n, send):
        while n > 0:
            if not self.buf:
                self.fill()
            part, self.buf = self.buf[:n], self.buf[n:]
            n -= len(part)
            send(part)

    def head(self):
        """The next request's head as it came and its body framing, or None once the client
        has closed between requests."""
        while True:
            end = self.buf.find(b"\r\n\r\n")
            if end >= 0:
                break
            if len(self.buf) > MAX_HEAD:
                raise Refused("a request head past 64 KiB")
            data = self.client.recv(1 << 16)
            if not data:
                if self.buf:
                    raise Dropped()
                return None
            self.buf += data
        if end + 4 > MAX_HEAD:
            raise Refused("a request head past 64 KiB")
        raw, self.buf = self.buf[: end + 4], self.buf[end + 4 :]
        return raw, self.check(raw[:end])

    def check(self, head):
        """The body's framing ("none", "chunked" or a length) of a head that may pass; raises
        Refused otherwise. Every line must end in CRLF alone, so the command reads the head
        as the guard did."""
        if b"\n" in head.replace(b"\r\n", b"") or b"\r" in head.replace(b"\r\n", b"") or b"\0" in head:
            raise Refused("a request whose lines do not end in CRLF")
        lines = head.split(b"\r\n")
        parts = lines[0].split(b" ")
        if len(parts) != 3 or not parts[2].startswith(b"HTTP/1.") or not parts[0].isalpha():
            raise Refused("a request line that is not HTTP/1")
        method, target = parts[0], parts[1]
        if method == b"CONNECT" or not (target.startswith(b"/") or (method == b"OPTIONS" and target == b"*")):
            raise Refused("a request for an address other than a path of this port")
        fields = collections.defaultdict(list)
        for line in lines[1:]:
            name, colon, value = line.partition(b":")
            if not colon or not name or any(c in name for c in b" \t()<>@,;\\\"/[]?={}"):
                raise Refused("a header that does not read")
            fields[name.lower()].append(value.strip(b" \t"))
        hosts = fields.get(b"host", [])
        if len(hosts) != 1 or hosts[0] != self.host:
            shown = hosts[0][:80].decode("latin-1") if hosts else "none"
            raise Refused(f"a request for another host ({shown!r})")
        for origin in fields.get(b"origin", []):
            if origin != self.own_origin:
                raise Refused(f"a request from a web page ({origin[:80].decode('latin-1')!r})")
        # A browser says where a request comes from: "none" for an address the user opened
        # (a mail's link), "same-origin" for a page of the port's own.
        for site in fields.get(b"sec-fetch-site", []):
            if site != b"none" and not (site == b"same-origin" and self.own_origin):
                raise Refused("a request from a web page of another site")
        if b"upgrade" in fields:
            raise Refused("a protocol upgrade")
        encodings, lengths = fields.get(b"transfer-encoding", []), fields.get(b"content-length", [])
        if encodings:
            if [e.lower() for e in encodings] != [b"chunked"] or lengths:
                raise Refused("a body framed in more than one way")
            return "chunked"
        if lengths:
            if len(lengths) != 1 or not lengths[0].isdigit() or len(lengths[0]) > 15:
                raise Refused("a body length that does not read")
            return int(lengths[0])
        return "none"

    def body(self, framing, send):
        if framing == "chunked":
            while True:
                line = self.line(MAX_LINE)
                size = line[:-2].split(b";", 1)[0].strip(b" \t")
                if not size or any(c not in b"0123456789abcdefABCDEF" for c in size) or len(size) > 15:
                    raise Dropped()
                send(line)
                n = int(size, 16)
                if n == 0:
                    break
                self.exactly(n, send)
                end = self.line(2)
                if end != b"\r\n":
                    raise Dropped()
                send(end)
            while True:  # the trailers, up to their blank line
                line = self.line(MAX_LINE)
                send(line)
                if line == b"\r\n":
                    return
        elif framing != "none":
            self.exactly(framing, send)


def answer_refused(client, why):
    """A 403 that says why, then the close; what the client still sends is read for a moment
    first, so the answer is not lost to a reset."""
    text = f"The local backend refused this request: {why}.\n".encode("utf-8", "replace")
    try:
        client.sendall(
            b"HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
            b"Content-Length: " + str(len(text)).encode() + b"\r\n\r\n" + text
        )
        client.shutdown(socket.SHUT_WR)
        deadline = time.monotonic() + 2
        drained = 0
        while drained < (1 << 20) and time.monotonic() < deadline:
            client.settimeout(max(0.01, deadline - time.monotonic()))
            data = client.recv(1 << 16)
            if not data:
                break
            drained += len(data)
    except OSError:
        pass
    client.close()


def pump_back(inner, client, broken):
    try:
        while True:
            data = inner.recv(1 << 16)
            if not data:
                break
            client.sendall(data)
        client.shutdown(socket.SHUT_WR)
    except OSError:
        # One side dropped: the other is dropped too, as a direct connection would be.
        broken.set()
        for s in (inner, client):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def relay(client, port, own_origin, refusals):
    """The requests of one connection of the owner's, each checked before it goes on; the
    answers come back as they are."""
    requests = Requests(client, port, own_origin)
    inner = None
    back = None
    broken = threading.Event()
    try:
        while True:
            try:
                got = requests.head()
            except Refused as why:
                refusals.note(f"{why} on port {port}")
                if inner is None:
                    answer_refused(client, str(why))
                    return
                broken.set()  # an answer may be on its way back: nothing can be added to it
                break
            if got is None:
                if inner is None:
                    client.close()
                    return
                inner.shutdown(socket.SHUT_WR)
                break
            raw, framing = got
            if inner is None:
                try:
                    inner = socket.create_connection(("127.0.0.1", port))
                except OSError:
                    reset(client)  # not listening yet: refused, as it would be without the guard
                    return
                for s in (client, inner):
                    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                back = threading.Thread(target=pump_back, args=(inner, client, broken), daemon=True)
                back.start()
            inner.sendall(raw)
            requests.body(framing, inner.sendall)
    except (Dropped, OSError):
        broken.set()
    if inner is None:
        reset(client)
        return
    if broken.is_set():
        for s in (client, inner):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
    back.join()
    if broken.is_set():
        reset(client)
        reset(inner)
    else:
        client.close()
        inner.close()


def accept_loop(listener, handle):
    while True:
        try:
            client, peer = listener.accept()
        except OSError as e:
            if e.errno in (errno.EINTR, errno.ECONNABORTED, errno.EMFILE, errno.ENFILE, errno.ENOBUFS, errno.ENOMEM):
                if e.errno != errno.EINTR and e.errno != errno.ECONNABORTED:
                    time.sleep(0.05)  # out of descriptors for a moment: let the relays close theirs
                continue
            return
        handle(client, peer)


def serve(listener, port, owners, owner_uid, own_origin, refusals):
    """Decides on each connection in the accepting thread, without a thread or a lock of its
    own for a refusal, so a flood of them costs the owner's relays little."""

    def handle(client, peer):
        try:
            found = owners.lookup(peer, ("127.0.0.1", port))
            why = None
        except OSError as e:
            found, why = None, f"a connection to port {port} whose owner the kernel did not tell ({e})"
        if found is None:
            why = why or f"a connection to port {port} the kernel does not know"
        elif found[0] != TCP_ESTABLISHED or found[2] == 0:
            why = f"a connection to port {port} that had already closed"
        elif found[1] != owner_uid:
            why = f"a connection to port {port} from uid {found[1]}"
        else:
            threading.Thread(target=relay, args=(client, port, own_origin, refusals), daemon=True).start()
            return
        refusals.note(why)
        reset(client)

    accept_loop(listener, handle)


def hold(listener, port, refusals):
    def handle(client, _peer):
        refusals.note(f"a connection to [::1]:{port}")
        reset(client)

    accept_loop(listener, handle)


def probe():
    """Whether the guard can run here: a namespace, loopback inside, and the owner lookup."""
    try:
        owners = Owners()
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            with socket.create_connection(listener.getsockname()) as c:
                found = owners.lookup(c.getsockname(), listener.getsockname())
                if found is None or found[1] != os.getuid() or found[0] != TCP_ESTABLISHED or found[2] == 0:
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


def listen_v6_loopback(port):
    """A listener on [::1]:port, or None when this machine has no IPv6 loopback (then
    nothing can listen there at all)."""
    try:
        s = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
    except OSError:
        return None
    try:
        s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        s.bind(("::1", port))
    except OSError as e:
        s.close()
        if e.errno in (errno.EADDRNOTAVAIL, errno.EAFNOSUPPORT):
            return None
        raise
    s.listen(64)
    return s


def ports_of(text):
    return [int(p) for p in text.split(",") if p]


def main(argv):
    if argv[1:] == ["--probe"]:
        return probe()
    args = argv[1:]
    try:
        split = args.index("--")
    except ValueError:
        split = -1
    options, command = (args[:split], args[split + 1 :]) if split >= 0 else ([], [])
    if not command or len(options) % 2 or options[0:1] != ["--expose"]:
        print(__doc__, file=sys.stderr)
        return 2
    named = dict(zip(options[0::2], options[1::2]))
    if set(named) - {"--expose", "--own-origin"}:
        print(__doc__, file=sys.stderr)
        return 2
    ports = ports_of(named["--expose"])
    own_origin = set(ports_of(named.get("--own-origin", "")))
    owner_uid = os.getuid()
    refusals = Refusals()
    listeners = []
    try:
        for port in ports:
            s = socket.socket()
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind(("127.0.0.1", port))
            s.listen(1024)
            listeners.append((s, listen_v6_loopback(port), port, Owners()))
    except OSError as e:
        log(f"cannot hold the port {port}: {e.strerror or e}")
        return 1
    leave_machine_network()
    child = subprocess.Popen(command)

    def stop(signum, _frame):
        try:
            child.send_signal(signum)
        except OSError:
            pass

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)
    for s, v6, port, owners in listeners:
        threading.Thread(
            target=serve, args=(s, port, owners, owner_uid, port in own_origin, refusals), daemon=True
        ).start()
        if v6 is not None:
            threading.Thread(target=hold, args=(v6, port, refusals), daemon=True).start()
    threading.Thread(target=refusals.report_every, args=(SUMMARY_SECONDS,), daemon=True).start()
    while True:
        try:
            code = child.wait()
            break
        except InterruptedError:
            continue
    refusals.flush("since the last count")
    return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main(sys.argv))
