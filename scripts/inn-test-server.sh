#!/bin/sh
# A throw-away INN 2 news server on loopback, for the integration tests and
# the benchmarks. Everything it has (configuration, spool, overview, history,
# logs, pid files) lives in one directory; the system's own INN is never
# touched.
#
#   inn-test-server.sh start DIR [--fresh]   start (a new instance, or the one in DIR)
#   inn-test-server.sh stop DIR [--remove]   stop what start started
#
# innd takes feeds (IHAVE, streaming) on one port; nnrpd serves readers on
# another, and over TLS from the first byte on a third, with a self-signed
# certificate for "localhost" made with the instance. After start,
# DIR/server.env holds the facts a client needs:
#   INN_HOST, INN_FEED_PORT, INN_READER_PORT, INN_TLS_PORT, INN_TLS_CERT,
#   INN_USER, INN_PASSWORD
# Groups: tidora.test.read (filled by feeds only), tidora.test.post (readers
# may post), tidora.test.private (only for the user who logs in),
# tidora.test.compress (the compression tests' own), and
# tidora.bench and tidora.bench.large (for the benchmarks). INN_PASSWORD is
# made anew for every instance.
#
# start on a directory that holds an instance reuses it (with new ports),
# stopping what runs there first. Programs that share an instance directory
# (the benchmarks share /var/tmp/tidora-bench-inn) therefore take turns: each
# holds an exclusive flock on DIR.lock from before start until after stop,
# e.g.  flock /var/tmp/tidora-bench-inn.lock sh -c '...'.
set -eu

INNBIN=/usr/lib/news/bin
usage() { echo "usage: $0 start|stop DIR [--fresh|--remove]" >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1
dir=$2
option=${3:-}

# Root runs the servers as the news user, as INN expects; anyone else runs
# them as themselves, which innd accepts only within the news group.
if [ "$(id -u)" -eq 0 ]; then
    runuser=news
    rungroup=news
else
    runuser=$(id -un)
    rungroup=$(id -gn)
fi

as_runuser() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid="$runuser" --regid="$rungroup" --init-groups -- env INNCONF="$dir/etc/inn.conf" "$@"
    else
        env INNCONF="$dir/etc/inn.conf" "$@"
    fi
}

# The kernel's socket tables tell which ports are taken and which listen.
port_in_use() {
    hex=$(printf '%04X' "$1")
    cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | grep -q ":$hex "
}

free_port() {
    while :; do
        port=$((20000 + $(od -An -N2 -tu2 /dev/urandom) % 40000))
        port_in_use "$port" || { echo "$port"; return; }
    done
}

wait_for_port() {
    hex=$(printf '%04X' "$1")
    for _ in $(seq 200); do
        grep -q ":$hex 00000000:0000 0A" /proc/net/tcp && return 0
        sleep 0.05
    done
    return 1
}

write_inn_conf() {
    cat >"$dir/etc/inn.conf" <<EOF
domain:             localdomain
pathhost:           tidora-test.localdomain
organization:       "Halbrek Tidora test server"
runasuser:          $runuser
runasgroup:         $rungroup
bindaddress:        127.0.0.1
bindaddress6:       none
port:               $feed_port
nnrpdposthost:      127.0.0.1
nnrpdpostport:      $feed_port
pathnews:           /usr/lib/news
pathbin:            $INNBIN
pathcontrol:        $INNBIN/control
pathfilter:         /etc/news/filter
pathetc:            $dir/etc
pathdb:             $dir/db
pathrun:            $dir/run
pathlog:            $dir/log
pathhttp:           $dir/http
pathspool:          $dir/spool
patharticles:       $dir/spool/articles
patharchive:        $dir/spool/archive
pathincoming:       $dir/spool/incoming
pathoutgoing:       $dir/spool/outgoing
pathoverview:       $dir/spool/overview
pathtmp:            $dir/tmp
ovmethod:           tradindexed
hismethod:          hisv6
enableoverview:     true
wireformat:         true
storeonxref:        true
artcutoff:          0
maxartsize:         0
localmaxartsize:    0
maxconnections:     0
nnrpdloadlimit:     0
# XOVER answers from the overview alone, without looking for every article
# in the spool: the benchmarks then time the client, not the disk.
nnrpdcheckart:      false
doinnwatch:         false
status:             0
timer:              0
logstatus:          false
mta:                "/bin/true %s"
tlscapath:          $dir/etc
tlscertfile:        $dir/etc/cert.pem
tlskeyfile:         $dir/etc/key.pem
EOF
}

write_config() {
    write_inn_conf
    cat >"$dir/etc/storage.conf" <<'EOF'
method tradspool {
    newsgroups: *
    class: 0
}
EOF
    printf 'ME:*::\n' >"$dir/etc/newsfeeds"
    cat >"$dir/etc/incoming.conf" <<'EOF'
streaming: true
max-connections: 8
peer ME {
    hostname: "localhost, 127.0.0.1"
}
EOF
    printf '/remember/:0\n*:A:never:never:never\n' >"$dir/etc/expire.ctl"
    # Readers without a login may read and post, but only the user who logs
    # in reaches tidora.test.private.
    cat >"$dir/etc/readers.conf" <<EOF
auth "readers" {
    auth: "ckpasswd -f $dir/db/newsusers"
    default: "<anonymous>"
}
access "members" {
    users: "$user"
    newsgroups: "*"
    access: RPA
}
access "anonymous" {
    users: "<anonymous>"
    read: "*,!tidora.test.private"
    post: "tidora.test.post"
}
EOF
    password=$(openssl rand -hex 12)
    printf '%s:%s\n' "$user" "$(openssl passwd -5 "$password")" >"$dir/db/newsusers"
    printf '%s\n' "$password" >"$dir/password"
    cat >"$dir/db/active" <<'EOF'
control 0000000000 0000000001 n
control.cancel 0000000000 0000000001 n
junk 0000000000 0000000001 n
tidora.test.read 0000000000 0000000001 n
tidora.test.post 0000000000 0000000001 y
tidora.test.private 0000000000 0000000001 y
tidora.test.compress 0000000000 0000000001 n
tidora.bench 0000000000 0000000001 n
tidora.bench.large 0000000000 0000000001 n
EOF
    : >"$dir/db/active.times"
    : >"$dir/db/newsgroups"
    : >"$dir/db/history"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
        -subj /CN=localhost -addext subjectAltName=DNS:localhost \
        -keyout "$dir/etc/key.pem" -out "$dir/etc/cert.pem" 2>/dev/null
    chmod 600 "$dir/etc/key.pem"
}

create_instance() {
    mkdir -p "$dir"
    chmod 700 "$dir"
    for d in etc db run log http tmp spool spool/articles spool/archive spool/incoming \
             spool/outgoing spool/overview; do
        mkdir -p "$dir/$d"
    done
    write_config
    [ "$(id -u)" -eq 0 ] && chown -R "$runuser:$rungroup" "$dir"
    as_runuser "$INNBIN/makedbz" -i -o
}

children_of() {
    for stat in /proc/[0-9]*/stat; do
        # pid (comm) state ppid ...; process names here have no blanks.
        { read -r cpid _ _ ppid _ <"$stat"; } 2>/dev/null || continue
        [ "$ppid" = "$1" ] && echo "$cpid"
    done
}

stop_pid() {
    pidfile=$1
    [ -f "$pidfile" ] || return 0
    pid=$(cat "$pidfile")
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        # nnrpd forks one child per reader; they go with their parent.
        for child in $(children_of "$pid"); do kill -TERM "$child" 2>/dev/null || true; done
        kill -TERM "$pid" 2>/dev/null || true
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
}

stop() {
    [ -d "$dir/run" ] || return 0
    # An instance about to be removed needs no orderly shutdown: after a large
    # feed innd takes minutes to flush history and overview it will never use.
    if [ -f "$dir/run/innd.pid" ] && [ "$option" != "--remove" ]; then
        as_runuser "$INNBIN/ctlinnd" -t 10 shutdown "tests done" >/dev/null 2>&1 || true
    fi
    for pidfile in "$dir"/run/*.pid; do
        [ -e "$pidfile" ] && stop_pid "$pidfile"
    done
    return 0
}

start() {
    if [ "$option" = "--fresh" ] && [ -d "$dir" ]; then
        stop
        rm -rf "$dir"
    fi
    user=tidora
    feed_port=$(free_port)
    reader_port=$(free_port)
    while [ "$reader_port" = "$feed_port" ]; do reader_port=$(free_port); done
    tls_port=$(free_port)
    while [ "$tls_port" = "$feed_port" ] || [ "$tls_port" = "$reader_port" ]; do
        tls_port=$(free_port)
    done
    if [ -f "$dir/etc/inn.conf" ]; then
        stop
        write_inn_conf          # a reused instance gets new ports
        [ "$(id -u)" -eq 0 ] && chown "$runuser:$rungroup" "$dir/etc/inn.conf"
    else
        create_instance
    fi
    # Make sure no stale lock keeps innd from starting.
    rm -f "$dir/run/innd.pid" "$dir/run/"*.pid "$dir/run/control" "$dir/run/nntpin"
    if ! as_runuser "$INNBIN/innd" -c 0 -l 0 -i 0 >"$dir/log/innd.start" 2>&1; then
        cat "$dir/log/innd.start" "$dir/log/news.err" >&2 2>/dev/null
        echo "innd did not start; INN runs as the news group, so start it as root" >&2
        exit 1
    fi
    wait_for_port "$feed_port" || { echo "innd did not start" >&2; cat "$dir/log/news.err" >&2 2>/dev/null; stop; exit 1; }
    as_runuser "$INNBIN/nnrpd" -D -b 127.0.0.1 -p "$reader_port" -n
    as_runuser "$INNBIN/nnrpd" -D -S -b 127.0.0.1 -p "$tls_port" -n
    for port in "$reader_port" "$tls_port"; do
        wait_for_port "$port" || { echo "nnrpd did not start on port $port" >&2; stop; exit 1; }
    done
    cat >"$dir/server.env" <<EOF
INN_HOST=127.0.0.1
INN_FEED_PORT=$feed_port
INN_READER_PORT=$reader_port
INN_TLS_PORT=$tls_port
INN_TLS_CERT=$dir/etc/cert.pem
INN_USER=$user
INN_PASSWORD=$(cat "$dir/password")
EOF
    echo "INN test server in $dir: feeds on port $feed_port, readers on port $reader_port" \
         "(TLS $tls_port)"
}

case $action in
start) start ;;
stop)
    stop
    [ "$option" = "--remove" ] && rm -rf "$dir"
    ;;
*) usage ;;
esac
exit 0
