-- A script that raises an error ends the run with status 1.
function fail() local t = nil; return t.field end
print("before")
fail()
print("never")
