/* The GMime 3 side of bench/parse_vs_gmime.sh: parses every article file of
 * a folder, again and again for a few seconds, and prints articles per
 * second (wall clock and processor time). Per article it does what the
 * newsreader's parser does: the header fields (subject, sender, date) and
 * every leaf part's content decoded from its transfer encoding. */

#include <gmime/gmime.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Returns the given clock in seconds as a double; main reads it with the monotonic clock for wall
   time and the process clock for processor time. */
static double Seconds(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

/* Called by g_mime_message_foreach for each part; only GMimePart leaves carry content, so
   multiparts and embedded messages are skipped. Writing the content to a memory stream decodes its
   transfer encoding, and the output is dropped. */
static void DecodePart(GMimeObject *parent, GMimeObject *part, gpointer data)
{
    (void)parent;
    (void)data;
    if (!GMIME_IS_PART(part)) return;
    GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(part));
    if (!content) return;
    GMimeStream *out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, out);
    g_object_unref(out);
}

static int ParseOne(const char *path)
{
    int fd = open(path, O_RDONLY);
    /* A file that cannot be opened or parsed returns 0, so it adds nothing to the article count. */
    if (fd < 0) return 0;
    GMimeStream *stream = g_mime_stream_fs_new(fd);
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    /* The parser holds its own reference to the stream, so releasing this one leaves the stream
       alive until the parser goes. */
    g_object_unref(stream);
    GMimeMessage *message = g_mime_parser_construct_message(parser, NULL);
    g_object_unref(parser);
    if (!message) return 0;
    /* Volatile, so the compiler keeps the header reads instead of dropping them as unused. */
    volatile size_t sink = 0;
    const char *subject = g_mime_message_get_subject(message);
    if (subject) sink += strlen(subject);
    InternetAddressList *from = g_mime_message_get_from(message);
    if (from) sink += (size_t)internet_address_list_length(from);
    GDateTime *date = g_mime_message_get_date(message);
    if (date) sink += (size_t)g_date_time_get_year(date);
    g_mime_message_foreach(message, DecodePart, NULL);
    g_object_unref(message);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: gmime_parse LABEL DIR [SECONDS]\n");
        return 2;
    }
    const double minSeconds = argc > 3 ? atof(argv[3]) : 2.0;
    DIR *dir = opendir(argv[2]);
    if (!dir) {
        perror(argv[2]);
        return 1;
    }
    char **files = NULL;
    size_t count = 0;
    struct dirent *entry;
    while ((entry = readdir(dir)) != NULL) {
        /* Skips every name starting with a dot, hidden files as well as "." and "..". */
        if (entry->d_name[0] == '.') continue;
        files = realloc(files, (count + 1) * sizeof *files);
        /* Two extra bytes: the slash and the closing NUL. */
        files[count] = malloc(strlen(argv[2]) + strlen(entry->d_name) + 2);
        sprintf(files[count++], "%s/%s", argv[2], entry->d_name);
    }
    closedir(dir);

    g_mime_init();
    long parsed = 0;
    const double wall0 = Seconds(CLOCK_MONOTONIC), cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    double wall = 0;
    /* The folder is always parsed in whole passes, at least once, so a run can last up to one pass
       beyond minSeconds. An empty folder just spins until time is up and prints 0. */
    do {
        for (size_t i = 0; i < count; ++i) parsed += ParseOne(files[i]);
        wall = Seconds(CLOCK_MONOTONIC) - wall0;
    } while (wall < minSeconds);
    const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    printf("%-28s %8.0f articles/s (processor time)  %8.0f articles/s (wall clock)\n", argv[1], parsed / cpu,
           parsed / wall);
    g_mime_shutdown();
    return 0;
}
