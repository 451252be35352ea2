/* The floor for the whole run (bench/whole_run.cpp): titlelist's input and
 * output done as plainly as C allows, linked against libc alone. It shows the
 * same screen bytes (titlelist's start screen and loading lines as they come
 * out at a UTF-8 terminal), waits for Enter in raw mode, reads the four files
 * with one read each into static tables, joins every title by a plain linear
 * search from record 1 and writes the same lines to LPT1, one write a line.
 * No locale, no character conversion, no signal handling, no buffering
 * layer: what is left is the work the run cannot do without.
 *
 * It is no replacement for titlelist: a file or write that fails ends it with
 * status 1, so that the driver notices. "--version" answers a line and ends,
 * as titlelist's does, to measure starting and ending a C process. */

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#define BLOCK_SIZE 128
#define TABLE_ROOM 1500
#define SCAN_LIMIT 1360

/* A record: length byte, `capacity` text bytes, 16-bit little-endian key. */
struct table {
  const char* file_name;
  const char* loading_line; /* UTF-8, with its CR LF */
  size_t capacity;
  uint8_t* records;
};

static uint8_t kennung[TABLE_ROOM * (4 + 3)];
static uint8_t name[TABLE_ROOM * (40 + 3)];
static uint8_t brs[TABLE_ROOM * (40 + 3)];
static uint8_t valoren[TABLE_ROOM * (6 + 3)];

/* In the order titlelist loads them. Hex escapes are split where a letter
 * that follows could be read as a hex digit. */
static struct table tables[4] = {
    {"KENNUNG.ZKT", "Laden der Kennungen...\r\n", 4, kennung},
    {"NAME.ZKT", "Laden der Titelnamen...\r\n", 40, name},
    {"BRS.ZKT", "Laden der B\xC3\xB6rsenpl\xC3\xA4tze...\r\n", 40, brs},
    {"VALOREN.ZKT", "Laden der Wertpapierkennummern...\r\n", 6, valoren},
};
enum { KENNUNG, NAME, BRS, VALOREN };

static const char start_screen[] =
    "\x1b[H\x1b[2J"
    "TALVORIX Ausdruck der NRV-Titelliste\r\n"
    "(C) TALVORIX - Fassung f\xC3\xBCr Linux-Terminals\r\n"
    "Bitte schalten Sie Ihren Drucker ein und dr\xC3\xBC"
    "cken Sie anschlie\xC3\x9F"
    "end\r\n"
    "\xC2\xAB"
    "Esc\xC2\xBB f\xC3\xBCr Abbruch oder \xC2\xAB"
    "Enter\xC2\xBB um die Liste zu drucken.\r\n";

static const char printing_line[] = "Drucken...\r\n";

static struct termios saved;

static void fail(const char* what) {
  tcsetattr(0, TCSANOW, &saved);
  perror(what);
  exit(1);
}

static void write_all(int fd, const void* data, size_t size) {
  if (write(fd, data, size) != (ssize_t)size) fail("write");
}

static void show(const char* text) {
  write_all(1, text, strlen(text));
}

static size_t record_size(const struct table* t) {
  return t->capacity + 3;
}

/* Only whole blocks are read, and no more than fit wholly in the table: the
 * static table is zero wherever the file supplies nothing. */
static void load(struct table* t) {
  show(t->loading_line);
  int fd = open(t->file_name, O_RDONLY);
  if (fd < 0) fail(t->file_name);
  struct stat st;
  if (fstat(fd, &st) != 0) fail(t->file_name);
  size_t table_size = TABLE_ROOM * record_size(t);
  size_t size = (size_t)st.st_size / BLOCK_SIZE * BLOCK_SIZE;
  if (size > table_size / BLOCK_SIZE * BLOCK_SIZE) size = table_size / BLOCK_SIZE * BLOCK_SIZE;
  if (read(fd, t->records, size) != (ssize_t)size) fail(t->file_name);
  close(fd);
}

static const uint8_t* record(const struct table* t, unsigned n) {
  return t->records + (n - 1) * record_size(t);
}

static unsigned key_of(const struct table* t, unsigned n) {
  const uint8_t* r = record(t, n);
  return r[t->capacity + 1] | r[t->capacity + 2] << 8;
}

/* The first of records 1..1360 with `key`, or 0. */
static unsigned find(const struct table* t, unsigned key) {
  for (unsigned n = 1; n <= SCAN_LIMIT; n++) {
    if (key_of(t, n) == key) return n;
  }
  return 0;
}

/* The text as its length byte says, however long. */
static char* put_text(char* p, const struct table* t, unsigned n) {
  const uint8_t* r = record(t, n);
  memcpy(p, r + 1, r[0]);
  return p + r[0];
}

static char* put_separator(char* p) {
  memcpy(p, " = ", 3);
  return p + 3;
}

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--version") == 0) {
    show("titlelist-floor\n");
    return 0;
  }
  int printer = open("LPT1", O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (printer < 0) fail("LPT1");

  if (tcgetattr(0, &saved) != 0) fail("tcgetattr");
  struct termios raw = saved;
  cfmakeraw(&raw);
  if (tcsetattr(0, TCSANOW, &raw) != 0) fail("tcsetattr");
  show(start_screen);

  char key = 0;
  while (key != '\r' && key != 27) {
    if (read(0, &key, 1) != 1) fail("read");
  }
  if (key == '\r') {
    for (int i = 0; i < 4; i++) load(&tables[i]);
    show(printing_line);

    /* SI, four places of number, four texts with separators, CR LF. */
    char line[1 + 4 + 4 * (3 + 255) + 2];
    unsigned number = 0;
    for (unsigned title = 1; title <= SCAN_LIMIT; title++) {
      unsigned title_key = key_of(&tables[NAME], title);
      unsigned v = find(&tables[VALOREN], title_key);
      unsigned k = find(&tables[KENNUNG], title_key);
      unsigned b = find(&tables[BRS], title_key);
      if (v == 0 || k == 0 || b == 0) continue;
      number++;
      char* p = line;
      *p++ = 0x0F;
      for (unsigned n = number, place = 4; place > 0; place--, n /= 10) {
        p[place - 1] = n != 0 || place == 4 ? (char)('0' + n % 10) : ' ';
      }
      p += 4;
      p = put_separator(p);
      p = put_text(p, &tables[KENNUNG], k);
      p = put_separator(p);
      p = put_text(p, &tables[NAME], title);
      p = put_separator(p);
      p = put_text(p, &tables[VALOREN], v);
      p = put_separator(p);
      p = put_text(p, &tables[BRS], b);
      *p++ = '\r';
      *p++ = '\n';
      write_all(printer, line, (size_t)(p - line));
    }
  }
  close(printer);
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
