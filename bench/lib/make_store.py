# Writes a group store (index file and an empty body file) of COUNT headers
# shaped as the window benchmark's conversations: a quarter of the articles
# start a conversation, the others answer a recent article, one in ten with
# References cut to the parent's id; one article in fifty joins a long flame
# war under article 1. One in ten is read. Or, with "series", binary series
# of 40 parts with one part in a hundred missing, all unread. No server is
# needed to list it.
#
#   make_store.py INDEX-PATH COUNT [conversations|series]
import random
import struct
import sys

path, count = sys.argv[1], int(sys.argv[2])
series = len(sys.argv) > 3 and sys.argv[3] == "series"
names = ["Ann Archer", "Bob Baker", "Cleo Cole", "Dan Dunn", "Eve Ellis"]
rnd = random.Random(1)
recent, war = [], []
out = open(path, "wb")
chunk = []
for n in range(1, count + 1):
    mid = "<%d.bench@example.invalid>" % n
    email = "user%d@example.invalid" % (n % 997)
    name = names[n % 5]
    read = 1 if rnd.randrange(10) == 0 else 0
    size = 800 + rnd.randrange(6000)
    joins_war = n > 1 and n % 50 == 0
    pool = war if joins_war else recent
    refs, depth = "", 0
    if n > 1 and (joins_war or rnd.randrange(4) != 0) and pool:
        pid, ppath, psubject, pdepth = pool[rnd.randrange(len(pool))]
        cut = (rnd.randrange(10) == 0 and pdepth > 0) or pdepth >= 30
        refs, depth = (pid, 1) if cut else (ppath, pdepth + 1)
        subject = psubject if psubject.startswith("Re: ") else "Re: " + psubject
    else:
        subject = "Question %d about the weather in town" % n
    if series:
        if rnd.randrange(100) == 0:
            continue
        i = n - 1
        subject = '[%d/25000] - "holiday-pictures-%d.rar" yEnc (%d/40)' % (i // 40, i // 40, i % 40 + 1)
        read, size, refs, depth = 0, 400000, "", 0
    tpath = mid if not refs else refs + " " + mid
    entry = (mid, tpath, subject, depth)
    if n == 1 or joins_war:
        war.append(entry)
        if len(war) > 200:
            war.pop(0)
    if n > 1 and not joins_war:
        recent.append(entry)
        if len(recent) > 2000:
            recent.pop(0)
    texts = [subject, "%s <%s>" % (name, email), name, email, "", "", "srv", "", mid, refs, tpath]
    block = "\x01".join(texts).encode()
    date = 45000 + n / 1440.0
    chunk.append(struct.pack("<B8id5Bi", 0, 0, 0, 0, 0, depth, n, size, 0, date, read, 0, 0, 0, 0,
                             len(block)) + block + b"\r\n")
    if len(chunk) == 10000:
        out.write(b"".join(chunk))
        chunk = []
out.write(b"".join(chunk))
out.close()
open(path[: path.rfind(".")] + ".mwx", "wb").close()
