-- KRE_Exit ends the run as a normal close.
print("closing")
KRE_Exit()
print("never")
