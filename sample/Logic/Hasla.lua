-- No password: the program starts the game straight away. A game that wants
-- one sets Hasla = 1 and defines CzyPoprawneHaslo(text), which sets the
-- number _access (0 refuses).
Hasla = nil
