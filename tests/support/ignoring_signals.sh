#!/bin/sh
# Runs a command as a caller that ignores the signals the tests send would
# start it: a shell without job control starts a background command with
# SIGINT and SIGQUIT ignored, nohup with SIGHUP ignored, and what is ignored
# stays ignored through exec; any caller may ignore the others.
trap '' HUP INT QUIT TERM USR1 USR2
exec "$@"
