#!/usr/bin/env python3
"""Writes date_cases.txt: calendar facts, date arithmetic, internet dates and local moments computed
with Python's datetime, calendar, time and email.utils modules (the C library's zone rules for the
moments). Run from this folder: python3 make_date_cases.py > date_cases.txt

Lines (fields separated by single spaces; the last field of inet and moment lines is the rest of the line):
  date D M Y julianDay weekday(1 Mon..7 Sun) dayOfYear daysInMonth leap(0/1)
  add D M Y n D2 M2 Y2                      (the date n days later)
  invalid D M Y                             (no such date)
  inet D M Y h m s text                     (universal moment; email.utils.formatdate(usegmt=True))
  moment zone D M Y h m s seconds text      (local clock time in the POSIX zone; seconds since
                                             1 January 1901 00:00 universal time; text: the moment's
                                             internet date)
"""
import calendar
import datetime
import email.utils
import os
import random
import time

EPOCH_1901 = calendar.timegm((1901, 1, 1, 0, 0, 0))  # -2177452800


def julian_day(d):
    return d.toordinal() + 1721425


def date_line(d):
    return "date %d %d %d %d %d %d %d %d" % (
        d.day, d.month, d.year, julian_day(d), d.isoweekday(), d.timetuple().tm_yday,
        calendar.monthrange(d.year, d.month)[1], 1 if calendar.isleap(d.year) else 0)


def main():
    rng = random.Random(2114)
    out = []

    # Calendar facts: month ends, leap days and century years, and random dates.
    years = [100, 999, 1582, 1600, 1700, 1752, 1800, 1899, 1900, 1901, 1904, 1970, 1999, 2000, 2001, 2004,
             2020, 2021, 2037, 2038, 2100, 2400, 9999]
    dates = set()
    for y in years:
        for m in range(1, 13):
            dates.add(datetime.date(y, m, 1))
            dates.add(datetime.date(y, m, calendar.monthrange(y, m)[1]))
    while len(dates) < 600:
        dates.add(datetime.date(rng.randint(100, 9999), rng.randint(1, 12), rng.randint(1, 28)))
    for d in sorted(dates):
        out.append(date_line(d))

    # Arithmetic across month ends, leap days and centuries.
    for _ in range(200):
        d = datetime.date(rng.randint(1800, 2400), rng.randint(1, 12), rng.randint(1, 28))
        n = rng.choice([1, -1, 28, 29, 30, 31, 59, 365, 366, -365, -366, 1461, 36524, 146097]) + rng.randint(-3, 3)
        e = d + datetime.timedelta(days=n)
        out.append("add %d %d %d %d %d %d %d" % (d.day, d.month, d.year, n, e.day, e.month, e.year))

    # Dates that do not exist.
    for d, m, y in [(29, 2, 1900), (29, 2, 2100), (29, 2, 2021), (30, 2, 2000), (31, 4, 2021), (31, 6, 2021),
                    (31, 9, 2021), (31, 11, 2021), (0, 1, 2000), (32, 1, 2000), (1, 0, 2000), (1, 13, 2000),
                    (-1, 5, 2000), (1, -3, 2000)]:
        try:
            datetime.date(y, m, d)
        except ValueError:
            out.append("invalid %d %d %d" % (d, m, y))
        else:
            raise SystemExit("expected an invalid date: %d %d %d" % (d, m, y))

    # Internet dates of universal moments.
    moments = [datetime.datetime(2021, 4, 6, 15, 4, 5)]
    for m in range(1, 13):
        moments.append(datetime.datetime(2021, m, 1 + m, m, 2 * m, 3 * m))
    for y in [1901, 1969, 1970, 2000, 2024, 2037, 2100, 9999]:
        moments.append(datetime.datetime(y, 12, 31, 23, 59, 59))
        moments.append(datetime.datetime(y, 1, 1, 0, 0, 0))
    moments.append(datetime.datetime(2000, 2, 29, 12, 0, 0))
    for _ in range(60):
        moments.append(datetime.datetime(rng.randint(1901, 2200), rng.randint(1, 12), rng.randint(1, 28),
                                         rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59)))
    for t in moments:
        stamp = calendar.timegm(t.timetuple())
        out.append("inet %d %d %d %d %d %d %s" % (t.day, t.month, t.year, t.hour, t.minute, t.second,
                                                  email.utils.formatdate(stamp, usegmt=True)))

    # Local moments. Zones without daylight-saving time take any moment; zones with it follow the US rule
    # of the years after 1986 (first Sunday of April to last Sunday of October) or, from 1970 to 1986, the
    # last Sunday of April, and are used only in years where that rule's Sundays are not the month's last
    # day and outside 1974 and 1975 (years of exceptions). Local times that do not exist are left out; times that
    # exist twice are taken as standard time.
    plain_zones = ["UTC0", "EST5", "JST-9", "IST-5:30", "<-0330>3:30"]
    late_rules = ["EST5EDT,M4.1.0,M10.5.0", "CET-1CEST,M4.1.0,M10.5.0", "PST8PDT,M4.1.0,M10.5.0"]
    early_rule = "EST5EDT,M4.5.0,M10.5.0"

    def sunday(d):
        return d.isoweekday() == 7

    def rule_years(late):
        years = []
        # (The C library applies a zone's rule from 1970 on.)
        for y in range(1970, 2037):
            if y in (1974, 1975):
                continue
            if late and y > 1986 and not sunday(datetime.date(y, 3, 31)) and not sunday(datetime.date(y, 10, 31)):
                years.append(y)
            if not late and y <= 1986 and not sunday(datetime.date(y, 4, 30)) and not sunday(
                    datetime.date(y, 10, 31)):
                years.append(y)
        return years

    def transition_days(y, late):
        if late:
            start = datetime.date(y, 4, 1)
            while not sunday(start):
                start += datetime.timedelta(days=1)
        else:
            start = datetime.date(y, 4, 30)
            while not sunday(start):
                start -= datetime.timedelta(days=1)
        end = datetime.date(y, 10, 31)
        while not sunday(end):
            end -= datetime.timedelta(days=1)
        return start, end

    def local_moment(zone, t, isdst=-1):
        os.environ["TZ"] = zone
        time.tzset()
        stamp = int(time.mktime((t.year, t.month, t.day, t.hour, t.minute, t.second, 0, 0, isdst)))
        # The clock fields must come back unchanged (no moment in a gap).
        back = time.localtime(stamp)
        if (back.tm_year, back.tm_mon, back.tm_mday, back.tm_hour, back.tm_min, back.tm_sec) != t.timetuple()[:6]:
            raise SystemExit("not a local time: %s %s" % (zone, t))
        seconds = stamp - EPOCH_1901
        if not 0 <= seconds < 2 ** 32:
            return
        out.append("moment %s %d %d %d %d %d %d %d %s" % (zone, t.day, t.month, t.year, t.hour, t.minute, t.second,
                                                          seconds, email.utils.formatdate(stamp, usegmt=True)))

    for zone in plain_zones:
        for t in [datetime.datetime(1901, 1, 1, 12, 0, 0), datetime.datetime(2000, 1, 1, 0, 0, 0),
                  datetime.datetime(2000, 2, 29, 23, 59, 59), datetime.datetime(2021, 4, 6, 15, 4, 5),
                  datetime.datetime(2036, 12, 31, 23, 0, 0)]:
            local_moment(zone, t)
        for _ in range(12):
            local_moment(zone, datetime.datetime(rng.randint(1901, 2036), rng.randint(1, 12), rng.randint(1, 28),
                                                 rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59)))

    for zones, late in [(late_rules, True), ([early_rule], False)]:
        years = rule_years(late)
        for zone in zones:
            for y in rng.sample(years, 8):
                start, end = transition_days(y, late)
                for t in [datetime.datetime(y, 1, 15, 12, 0, 0), datetime.datetime(y, 7, 1, 12, 0, 0),
                          datetime.datetime.combine(start, datetime.time(1, 59, 59)),
                          datetime.datetime.combine(start, datetime.time(3, 0, 0)),
                          datetime.datetime.combine(start, datetime.time(23, 30, 0)),
                          datetime.datetime.combine(end, datetime.time(0, 59, 59)),
                          datetime.datetime.combine(end, datetime.time(2, 0, 0)),
                          datetime.datetime.combine(end - datetime.timedelta(days=1), datetime.time(23, 0, 0))]:
                    local_moment(zone, t)
                local_moment(zone, datetime.datetime.combine(end, datetime.time(1, 30, 0)), isdst=0)

    print("# Calendar facts, date arithmetic, internet dates and local moments from Python's modules.")
    print("# Made by make_date_cases.py; do not edit.")
    for line in out:
        print(line)


if __name__ == "__main__":
    main()
