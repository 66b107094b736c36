# A title line, answer lines and a number token of a megabyte each; the
# blanks after a file name are not part of it.
python3 - <<'PY'
mb = 1 << 20
with open("big.dat", "w") as f:
    f.write("Title " + "t" * mb + "\n2\n")
    f.write("1." + "0" * mb + "1\n0.5 2\n10\n1 12\n")
with open("answers.generated", "w") as f:
    f.write("big.dat" + " " * mb + "\nreport.txt\n")
    f.write(" " * mb + ".25\n2\n0.5\n")
PY
