-- Run when the program is started with -f: the intro film, before the game.
-- Escape skips it.
GD_PlayAVI("data/graphic/intro.avi")
