# Copies the text file IN to OUT with its lines ended by CR LF, as Windows'
# own editors read them.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
