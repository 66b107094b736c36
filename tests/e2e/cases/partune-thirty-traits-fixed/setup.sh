# Thirty traits, the most a matrix holds: a diagonal-dominant genetic and
# residual matrix with small correlations.
python3 - <<'PY'
n = 30
with open("thirty.dat", "w") as f:
    f.write("Thirty traits\n%d\n" % n)
    for scale in (1.0, 4.0):
        for i in range(1, n + 1):
            f.write(" ".join("%.3f" % (scale * (1.0 + 0.1 * i) if j == i else scale * 0.01 * ((i * j) % 7 - 3)) for j in range(1, i + 1)) + "\n")
with open("answers.generated", "w") as f:
    f.write("thirty.dat\nreport.txt\n.5\n2\n0.25\n")
PY
