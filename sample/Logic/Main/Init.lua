-- The first script the program runs, before its window opens. A bigger
-- game loads its libraries here; the sample needs none.
Init = Init or {}

-- Before the password question and the game window.
function Init:Initialize()
end

-- The window is open and every engine module is ready.
function Init:OnStart()
end

-- The game has started (and with -f the intro film has played).
function Init:OnEnd()
end
