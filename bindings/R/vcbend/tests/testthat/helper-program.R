# The vcbend program, where the tests are run from the checkout's build
# (VCBEND_PROGRAM); the comparisons with it are skipped elsewhere.
program <- function() {
  path <- Sys.getenv("VCBEND_PROGRAM")
  if (!nzchar(path) || !file.exists(path)) skip("the vcbend program is not at VCBEND_PROGRAM")
  path
}

dairy <- function() {
  v <- read.csv(system.file("extdata", "dairy.csv", package = "vcbend"), row.names = 1, check.names = FALSE)
  as.matrix(v)
}

# A matrix in a file the program reads back to the same doubles.
write_exact <- function(x, names = rownames(x)) {
  file <- tempfile(fileext = ".csv")
  writeBin(charToRaw(enc2utf8(vcbend:::matrix_csv(x, if (is.null(names)) character(0) else names))), file)
  file
}

# The program's exit status, CSV text, summary text and error stream.
run_program <- function(file, options = character(0)) {
  out <- tempfile(fileext = ".csv")
  err <- tempfile()
  status <- system2(program(), c(shQuote(file), "-o", shQuote(out), options), stdout = FALSE, stderr = err)
  list(status = status,
       csv = if (file.exists(out)) readChar(out, file.size(out), useBytes = TRUE) else NULL,
       stderr = readLines(err, encoding = "UTF-8"))
}

# The arguments as the program's options; TRUE is a flag alone.
options_of <- function(args) {
  unlist(lapply(names(args), function(k) {
    option <- paste0("--", gsub("_", "-", k))
    if (isTRUE(args[[k]])) option else c(option, format(args[[k]], digits = 17))
  }))
}

# An n x n correlation matrix made indefinite by noise off the diagonal:
# nearest takes several seconds on it at n = 1500.
indefinite_correlation <- function(n, seed = 1) {
  set.seed(seed)
  c <- cor(t(matrix(rnorm(n * (n %/% 3)), n)))
  e <- matrix(rnorm(n * n) * 0.05, n)
  e <- (e + t(e)) / 2
  diag(e) <- 0
  c + e
}
