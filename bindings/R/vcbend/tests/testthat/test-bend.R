cases <- list(
  list(method = "reference"),
  list(method = "reference", reference = "identity"),
  list(method = "reference", on = "covariance"),
  list(method = "clip"),
  list(method = "clip", on = "covariance", min_eigenvalue = 0.5),
  list(method = "weighted"),
  list(method = "weighted", max_iterations = 3),
  list(method = "weighted", accelerate = TRUE),
  list(method = "nearest"),
  list(method = "nearest", on = "covariance", tolerance = 1e-9),
  list(method = "nearest", threads = 2)
)

test_that("R computes with the BLAS the test run put in front of its own", {
  # The bits below must not follow R's BLAS: the run that sets this puts
  # the reference BLAS or another OpenBLAS in front of the system's.
  expected <- Sys.getenv("VCBEND_TEST_R_BLAS")
  if (!nzchar(expected)) skip("R's BLAS is the one the system gives it")
  expect_true(startsWith(extSoftVersion()[["BLAS"]], expected), label = extSoftVersion()[["BLAS"]])
})

test_that("each method gives the program's bits, status and message", {
  v <- dairy()
  file <- write_exact(v)
  for (args in cases) {
    ran <- run_program(file, options_of(args))
    if (ran$status == 2) {
      expect_error(do.call(bend, c(list(v), args)), sub("^vcbend: ", "", ran$stderr), fixed = TRUE,
                   class = "vcbend_not_computable")
      next
    }
    bent <- suppressWarnings(do.call(bend, c(list(v), args)))
    expect_identical(vcbend:::matrix_csv(bent, rownames(v)), ran$csv, label = paste(unlist(args), collapse = " "))
    expect_identical(attr(bent, "bend")$status, as.integer(ran$status))
  }
})

test_that("the default method is the first of the table", {
  v <- dairy()
  expect_identical(summary(bend(v))$method, bend_methods()[1])
  ran <- run_program(write_exact(v))
  expect_identical(vcbend:::matrix_csv(bend(v), rownames(v)), ran$csv)
})

test_that("the printed summary gives the proved value", {
  s <- summary(bend(dairy()))
  expect_gte(s$proven_smallest_eigenvalue, s$required)
  expect_output(print(s), paste("proved at least    ", format(s$proven_smallest_eigenvalue, digits = 6)),
                fixed = TRUE)
})

test_that("a reference and weights given as matrices", {
  v <- dairy()
  s <- sqrt(diag(v))
  ref <- diag(diag(v)) + 0.1 * outer(s, s)
  dimnames(ref) <- dimnames(v)
  counts <- matrix(50, 6, 6, dimnames = dimnames(v))
  counts[1, 2] <- counts[2, 1] <- 2000
  file <- write_exact(v)
  ran <- run_program(file, c("--method", "reference", "--reference", write_exact(ref)))
  expect_identical(vcbend:::matrix_csv(bend(v, method = "reference", reference = ref), rownames(v)), ran$csv)
  ran <- run_program(file, c("--method", "weighted", "--weights", write_exact(counts), "--weights-are", "precision"))
  expect_identical(vcbend:::matrix_csv(bend(v, method = "weighted", weights = counts, weights_are = "precision"),
                                       rownames(v)), ran$csv)
})

awkward <- c("milk kg", "fat, %", "1001", "Gr\u00f6\u00dfe", " \"quoted\" ", "0")

test_that("names and their order are kept, in a matrix and a data frame", {
  v <- dairy()
  order <- c(4, 1, 6, 2, 5, 3)
  m <- v[order, order]
  dimnames(m) <- list(awkward[order], awkward[order])
  bent <- bend(m, method = "clip")
  expect_identical(dimnames(bent), dimnames(m))
  expect_identical(summary(bent)$largest_correlation_change$traits, c(awkward[1], awkward[3]))
  frame <- as.data.frame(m, optional = TRUE)
  bent_frame <- bend(frame, method = "clip")
  expect_s3_class(bent_frame, "data.frame")
  expect_identical(names(bent_frame), names(frame))
  expect_identical(rownames(bent_frame), rownames(frame))
  expect_identical(unname(as.matrix(vcbend:::plain(bent_frame))), unname(vcbend:::plain(bent)))
  ran <- run_program(write_exact(m), c("--method", "clip"))
  expect_identical(vcbend:::matrix_csv(bent, rownames(m)), ran$csv)
})

test_that("a data frame with R's own row names, and a dsyMatrix", {
  v <- dairy()
  frame <- as.data.frame(unname(v))
  names(frame) <- c("1001", "1002", "1003", "1004", "1005", "1006")
  bent <- bend(frame)
  expect_identical(summary(bent)$largest_correlation_change$traits, c("1001", "1003"))
  expect_identical(attr(bent, "row.names"), 1:6)
  skip_if_not_installed("Matrix")
  plain_bent <- bend(v)
  # Each Matrix back of its own class, with no message of Matrix's.
  kinds <- list(dsyMatrix = methods::as(Matrix::Matrix(v), "dsyMatrix"),
                dgeMatrix = methods::as(Matrix::Matrix(v), "generalMatrix"),
                dspMatrix = methods::as(Matrix::Matrix(v), "packedMatrix"),
                dsCMatrix = Matrix::Matrix(v, sparse = TRUE))
  for (kind in names(kinds)) {
    expect_identical(class(kinds[[kind]])[1], kind)
    expect_silent(bent_kind <- bend(kinds[[kind]]))
    expect_s4_class(bent_kind, kind)
    expect_identical(unname(as.matrix(bent_kind)), unname(vcbend:::plain(plain_bent)))
    expect_identical(dimnames(bent_kind), dimnames(v))
    expect_identical(attr(bent_kind, "bend"), attr(plain_bent, "bend"))
  }
})

test_that("the class and its footer stay only on the bend's own result", {
  v <- dairy()
  b <- bend(v, method = "clip")
  f <- bend(as.data.frame(v), method = "clip")
  made <- list(b - 2 * diag(6), -b, 2 * b, b + b, b == b, sqrt(abs(b)), chol(b), b[1:2, 1:2], b[, 1],
               local({d <- b; diag(d) <- 1; d}), local({d <- b; d[1, 2] <- d[2, 1] <- 0; d}), cov2cor(b),
               f * 2, f[1:2], local({g <- f; g$milk <- 1; g}), local({g <- f; g[["fat"]] <- 1; g}))
  for (m in made) {
    expect_false(inherits(m, "vcbend"))
    expect_null(attr(m, "bend"))
    expect_false(any(grepl("bent by", capture.output(print(m)))))
  }
  # The same values as on the plain matrix.
  expect_identical(b - 2 * diag(6), vcbend:::plain(b) - 2 * diag(6))
  expect_identical(chol(b), chol(vcbend:::plain(b)))
  expect_identical(b[1, 1, drop = FALSE], vcbend:::plain(b)[1, 1, drop = FALSE])
  # The bend's result itself still prints its footer.
  expect_match(tail(capture.output(print(b)), 1), "^bent by clip")
})

test_that("not reached is a warning with the program's note", {
  v <- dairy()
  file <- write_exact(v)
  for (args in list(list(method = "reference", reference = "identity", min_eigenvalue = 1.5), list(method = "clip", min_eigenvalue = 2))) {
    ran <- run_program(file, options_of(args))
    expect_identical(ran$status, 3L)
    note <- sub("^vcbend: note: ", "", grep("^vcbend: note: ", ran$stderr, value = TRUE))
    expect_warning(bent <- do.call(bend, c(list(v), args)), note, fixed = TRUE, class = "vcbend_not_reached")
    expect_identical(summary(bent)$status, 3L)
    expect_false(summary(bent)$reached)
  }
})

test_that("not computable stops with the program's message", {
  zero <- matrix(c(0, 1, 1, 1), 2)
  ran <- run_program(write_exact(zero))
  expect_identical(ran$status, 2L)
  expect_error(bend(zero), sub("^vcbend: ", "", ran$stderr), fixed = TRUE, class = "vcbend_not_computable")
})

test_that("a matrix not symmetric is refused as the program refuses it", {
  # Each pair on its own scale: milk's variance in grams hides no typo
  # between fat and protein (356.4 typed 35.64), nor 1e16 a sign.
  traits <- c("milk", "fat", "protein")
  cases <- list(
    list(lines = c(",a,b", "a,1,0.5", "b,0.6,1"),
         m = matrix(c(1, 0.6, 0.5, 1), 2, dimnames = list(c("a", "b"), c("a", "b"))),
         says = "(2, 1) is 0.6 but (1, 2) is 0.5 ('b' and 'a')"),
    list(lines = c(",milk,fat,protein", "milk,4.225e11,4290000,11115000", "fat,4290000,484,356.4",
                   "protein,11115000,35.64,324"),
         m = matrix(c(4.225e11, 4290000, 11115000, 4290000, 484, 35.64, 11115000, 356.4, 324), 3,
                    dimnames = list(traits, traits)),
         says = "(3, 2) is 35.64 but (2, 3) is 356.4 ('protein' and 'fat')"),
    list(lines = c("1e16,0,0", "0,1,0.9", "0,-0.9,1"),
         m = matrix(c(1e16, 0, 0, 0, 1, -0.9, 0, 0.9, 1), 3),
         says = "(3, 2) is -0.9 but (2, 3) is 0.9 (traits 3 and 2)"))
  for (k in cases) {
    file <- tempfile(fileext = ".csv")
    writeLines(k$lines, file)
    ran <- run_program(file)
    expect_identical(ran$status, 1L)
    message <- tryCatch(bend(k$m), vcbend_input_error = conditionMessage)
    expect_true(grepl(k$says, message, fixed = TRUE), info = message)
    expect_true(endsWith(ran$stderr, paste0(": ", message)), info = message)
  }
})

test_that("bad arguments are refused with the program's messages", {
  v <- dairy()
  with_na <- v
  with_na[2, 3] <- with_na[3, 2] <- NA
  with_nan <- v
  with_nan[3, 2] <- with_nan[2, 3] <- NaN
  bad <- list(
    list(list(x = matrix(1, 2, 3)), "the matrix is not square: 2 rows and 3 columns"),
    list(list(x = with_na), "the matrix: the value (3, 2) is a missing value; every value must be given"),
    list(list(x = with_nan), "the matrix: the value (3, 2) is not a number (a not-a-number); every value must be finite"),
    list(list(x = matrix("1", 2, 2)), "the matrix is not numeric: its values are of type character"),
    list(list(x = data.frame(a = c(1, 0), b = c("0", "1"))), "the matrix: column 2 ('b') is not numeric: character"),
    list(list(x = 1:4), "the matrix is not a matrix: it is of class integer"),
    list(list(method = "best"), paste0("unknown method 'best'; the methods are ", paste(bend_methods(), collapse = ", "))),
    list(list(on = "log"), "on takes correlation or covariance, not 'log'"),
    list(list(reference = "mean"), "reference takes identity, diagonal or a matrix, not 'mean'"),
    list(list(min_eigenvalue = Inf), "min_eigenvalue must be a finite number"),
    list(list(method = "clip", weights = matrix(1, 6, 6)), "weights and weights_are are for method weighted"),
    list(list(method = "weighted", weights_are = "precision"), "weights_are needs weights"),
    list(list(method = "weighted", weights = matrix(1, 3, 3)), "the weights holds 3 traits, the matrix 6"),
    list(list(method = "weighted", weights = matrix(0, 6, 6)), "the weights: "),
    list(list(method = "reference", reference = diag(2)), "the reference holds 2 traits, the matrix 6"),
    list(list(method = "clip", max_iterations = 5), "max_iterations is for method nearest and weighted"),
    list(list(method = "nearest", reference = diag(6)), "reference is for method reference"),
    list(list(method = "nearest", accelerate = TRUE), "accelerate is for method weighted"),
    list(list(method = "weighted", accelerate = NA), "accelerate must be TRUE or FALSE"),
    list(list(threads = 0), "threads must be a whole number, 1 or more"),
    list(list(threads = 1.5), "threads must be a whole number, 1 or more"),
    list(list(min_eigenvalue = 0), "min_eigenvalue must be a finite number above 0"),
    list(list(method = "nearest", max_iterations = -1), "max_iterations must be 0 or more"),
    list(list(method = "nearest", tolerance = 0), "tolerance must be a finite number above 0"),
    list(list(method = "nearest", tolerance = "small"), "tolerance must be a number")
  )
  for (case in bad) {
    args <- case[[1]]
    if (is.null(args$x)) args$x <- v
    message <- tryCatch(do.call(bend, args), vcbend_input_error = conditionMessage)
    expect_true(startsWith(message, case[[2]]), label = message)
  }
  # The program says the same in its options' names.
  ran <- run_program(write_exact(v), c("--method", "clip", "--max-iterations", "5"))
  expect_identical(ran$status, 1L)
  expect_true(startsWith(ran$stderr, "vcbend: --max-iterations is for --method nearest and weighted"))
})

test_that("print and summary read well and print nothing else", {
  v <- dairy()
  expect_silent(bent <- bend(v))
  shown <- capture.output(print(bent))
  expect_match(shown[length(shown)], "^bent by nearest on the correlation scale: smallest eigenvalue -0.168691 before")
  text <- capture.output(print(summary(bent)))
  expect_match(text[1], "method nearest, on the correlation scale, 6 traits")
  expect_true(any(grepl("largest absolute change of a correlation 0.10632 (milk, protein)", text, fixed = TRUE)))
})

test_that("a matrix of 2,000 traits is bent in memory", {
  n <- 2000
  set.seed(7)
  f <- matrix(rnorm(n * 20), n)
  v <- tcrossprod(f) / 20 + diag(runif(n, 0.05, 0.2))
  c <- cov2cor(v)
  c[1, 2] <- c[2, 1] <- 0.999
  c[1, 3] <- c[3, 1] <- -0.999
  bent <- bend(c, method = "clip")
  s <- summary(bent)
  expect_true(s$reached)
  expect_identical(s$n, 2000)
  expect_identical(diag(vcbend:::plain(bent)), diag(c))
  expect_gte(min(eigen(vcbend:::plain(bent), symmetric = TRUE, only.values = TRUE)$values), 1e-4 * (1 - 1e-8))
})

test_that("a memory limit never leaves a bend waiting", {
  # Under ulimit -v 2000000 OpenBLAS's buffers for 15 threads once left the
  # bend waiting without end: it ends, on the threads the limit and the
  # cores leave, each held back said by a message of class vcbend_remark.
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "m <- matrix(c(1, 0.9, 0.3, 0.9, 1, 0.9, 0.3, 0.9, 1), 3)",
    "said <- character(0)",
    "bent <- withCallingHandlers(vcbend::bend(m, threads = 15),",
    "  vcbend_remark = function(r) { said <<- c(said, conditionMessage(r)); invokeRestart('muffleMessage') })",
    "cat('status', attr(bent, 'bend')$status, '\\n')",
    "cat(said, sep = '')"), script)
  rscript <- file.path(R.home("bin"), "Rscript")
  out <- system2("bash", c("-c", shQuote(paste("ulimit -v 2000000 && exec", shQuote(rscript), shQuote(script)))),
                 stdout = TRUE, stderr = TRUE, timeout = 120)
  expect_null(attr(out, "status"))
  expect_identical(out[1], "status 0 ")
  for (line in out[-1])
    expect_true(grepl("is more than the [0-9]+ cores? this process may run on", line) ||
                  startsWith(line, "the address-space limit of 1953 MiB (ulimit -v 2000000) leaves "), info = line)
})

test_that("Ctrl-C 1 s into a long bend ends it within 3 s with R's interrupt, the input unchanged", {
  skip_if_not_installed("processx")
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(vcbend)",
    paste("indefinite_correlation <-", paste(deparse(indefinite_correlation), collapse = "\n")),
    "c <- indefinite_correlation(1500)",
    "kept <- c",
    "cat('bending\\n'); flush(stdout())",
    "withCallingHandlers(bend(c, method = 'nearest'), interrupt = function(i) {",
    "  cat('interrupted, input unchanged:', identical(c, kept), '\\n'); flush(stdout())",
    "})",
    "cat('finished\\n')"), script)
  child <- processx::process$new(file.path(R.home("bin"), "Rscript"), script, stdout = "|", stderr = "|")
  on.exit(child$kill(), add = TRUE)
  expect_identical(child$poll_io(60000)[["output"]], "ready")
  expect_identical(child$read_output_lines(), "bending")
  Sys.sleep(1)
  child$interrupt()
  sent <- Sys.time()
  child$wait(10000)
  took <- as.numeric(Sys.time() - sent, units = "secs")
  expect_false(child$is_alive())
  out <- child$read_all_output_lines()
  expect_identical(out, "interrupted, input unchanged: TRUE ")
  # A script halts at an interrupt, as at any other.
  expect_match(paste(child$read_all_error_lines(), collapse = "\n"), "Execution halted$")
  expect_identical(child$get_exit_status(), 1L)
  expect_lt(took, 3)
})

test_that("the progress line on standard error only when asked, and the same bits", {
  c <- indefinite_correlation(1200)  # about 4 s here
  said <- capture.output(quiet <- bend(c, method = "nearest"), type = "message")
  expect_identical(said, character(0))  # not an interactive session
  said <- capture.output(shown <- bend(c, method = "nearest", quiet = FALSE), type = "message")
  said <- paste(said, collapse = "\n")
  expect_identical(vcbend:::plain(shown), vcbend:::plain(quiet))
  expect_match(said, "\rvcbend: nearest", fixed = TRUE)
  expect_match(said, " \r$")  # cleared at the end
  expect_error(bend(dairy(), quiet = NA), "quiet must be TRUE or FALSE", class = "vcbend_input_error")
})
