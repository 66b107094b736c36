# bend() over vcbend's run in memory: the arguments as R has them turned
# into what the native part takes, the program's statuses into R's
# conditions, the result given back in the kind handed in.

# vcbend's methods, the default first.
bend_methods <- function() .Call(vcbend_methods)

# A matrix, a Matrix::dsyMatrix or a data frame as a double matrix and its
# row and column names (NULL where there are none); `what` names it in
# messages.
as_double_matrix <- function(x, what) {
  rows <- NULL
  if (is.data.frame(x)) {
    for (j in seq_along(x)) {
      if (!is.numeric(x[[j]]) && !is.logical(x[[j]]))
        refuse(sprintf("%s: column %d ('%s') is not numeric: %s", what, j, names(x)[j], class(x[[j]])[1]))
    }
    # Row names R made up give way to the column names.
    if (.row_names_info(x) > 0) rows <- rownames(x)
    columns <- names(x)
    x <- as.matrix(x)
    dimnames(x) <- NULL
  } else {
    if (methods::is(x, "Matrix")) x <- as.matrix(x)
    if (!is.matrix(x))
      refuse(sprintf("%s is not a matrix: it is of class %s", what, class(x)[1]))
    if (!is.numeric(x) && !is.logical(x))
      refuse(sprintf("%s is not numeric: its values are of type %s", what, typeof(x)))
    rows <- rownames(x)
    columns <- colnames(x)
  }
  # Not copied when it is a double matrix already.
  if (!is.double(x)) storage.mode(x) <- "double"
  list(values = x, rows = rows, columns = columns)
}

refuse <- function(message, status = 1L) {
  class <- if (status == 1L) "vcbend_input_error" else "vcbend_not_computable"
  stop(errorCondition(message, class = c(class, "vcbend_error"), call = NULL, status = status))
}

optional_number <- function(x, name) {
  if (is.null(x)) return(NULL)
  if (!is.numeric(x) || length(x) != 1L || is.na(x))
    refuse(sprintf("%s must be a number", name))
  as.double(x)
}

one_string <- function(x, name) {
  if (!is.character(x) || length(x) != 1L || is.na(x))
    refuse(sprintf("%s must be one string", name))
  x
}

# Ctrl-C as R's own: the interrupt condition signalled (tryCatch(...,
# interrupt = ) sees it), then back to the top level, where a script halts.
# The run has ended by then and left nothing behind.
interrupted <- function() {
  signalCondition(structure(class = c("interrupt", "condition"), list(message = "", call = NULL)))
  invokeRestart("abort")
}

bend <- function(x, method = bend_methods()[1], on = "correlation", min_eigenvalue = NULL,
                 reference = NULL, weights = NULL, weights_are = "count",
                 max_iterations = NULL, tolerance = NULL, accelerate = FALSE, threads = NULL,
                 quiet = !interactive()) {
  if (!is.logical(accelerate) || length(accelerate) != 1L || is.na(accelerate))
    refuse("accelerate must be TRUE or FALSE")
  if (!is.logical(quiet) || length(quiet) != 1L || is.na(quiet))
    refuse("quiet must be TRUE or FALSE")
  m <- as_double_matrix(x, "the matrix")
  kind <- "diagonal"
  ref <- NULL
  if (is.character(reference)) {
    kind <- one_string(reference, "reference")
  } else if (!is.null(reference)) {
    ref <- as_double_matrix(reference, "the reference")
  }
  w <- if (is.null(weights)) NULL else as_double_matrix(weights, "the weights")
  out <- .Call(vcbend_bend, m$values, m$rows, m$columns,
               ref$values, ref$rows, ref$columns,
               w$values, w$rows, w$columns,
               one_string(method, "method"), one_string(on, "on"),
               optional_number(min_eigenvalue, "min_eigenvalue"), kind,
               one_string(weights_are, "weights_are"), !missing(weights_are),
               optional_number(max_iterations, "max_iterations"),
               optional_number(tolerance, "tolerance"),
               accelerate, optional_number(threads, "threads"), quiet)
  if (is.na(out$status)) interrupted()
  # What the run did otherwise than asked, without changing its result:
  # fewer threads (the cores, a memory limit), or Eigen's kernels.
  for (remark in out$remarks)
    message(structure(list(message = paste0(remark, "\n"), call = NULL),
                      class = c("vcbend_remark", "message", "condition")))
  if (out$status %in% c(1L, 2L)) refuse(out$message, out$status)
  bent <- out$matrix
  # Dropped from the list, so that naming the matrix does not copy it.
  out$matrix <- NULL
  out$remarks <- NULL
  summary <- c(list(status = out$status), out$summary)
  if (out$status == 3L)
    warning(warningCondition(out$message, class = "vcbend_not_reached", call = NULL))
  if (is.data.frame(x)) {
    bent <- as.data.frame(bent)
    names(bent) <- names(x)
    attr(bent, "row.names") <- attr(x, "row.names")
  } else {
    dimnames(bent) <- dimnames(x)
  }
  if (methods::is(x, "Matrix")) return(as_matrix_kind(bent, x, summary))
  attr(bent, "bend") <- summary
  class(bent) <- c("vcbend", class(bent))
  bent
}

# The result as a Matrix of the input's class (a dsyMatrix a dsyMatrix),
# the summary as its attribute "bend": an S4 object takes no S3 class in
# front, so it prints and summarises as Matrix has it.
as_matrix_kind <- function(bent, x, summary) {
  # Symmetric, dense or sparse as the input; then by Matrix's own virtual
  # classes (general, packed) before the class itself, which Matrix 1.5
  # no longer coerces to directly.
  out <- Matrix::Matrix(bent, sparse = methods::is(x, "sparseMatrix"))
  for (kind in c("generalMatrix", "packedMatrix", class(x)[1])) {
    if (methods::is(x, kind) && !methods::is(out, kind))
      out <- tryCatch(methods::as(out, kind), error = function(e) out)
  }
  attr(out, "bend") <- summary
  out
}

# A result is the bend's only as it was made: arithmetic on it, a part of
# it, a change to it or its Cholesky factor is another matrix, without the
# class and the summary (whose figures would no longer be its own).
Ops.vcbend <- function(e1, e2) {
  if (inherits(e1, "vcbend")) e1 <- plain(e1)
  if (missing(e2)) return(get(.Generic)(e1))
  if (inherits(e2, "vcbend")) e2 <- plain(e2)
  get(.Generic)(e1, e2)
}

Math.vcbend <- function(x, ...) get(.Generic)(plain(x), ...)

chol.vcbend <- function(x, ...) chol(plain(x), ...)

`[.vcbend` <- function(x, ...) {
  x <- plain(x)
  x[...]
}

`[<-.vcbend` <- function(x, ..., value) {
  x <- plain(x)
  x[...] <- value
  x
}

`[[<-.vcbend` <- function(x, ..., value) {
  x <- plain(x)
  x[[...]] <- value
  x
}

`$<-.vcbend` <- function(x, name, value) {
  x <- plain(x)
  x[[name]] <- value
  x
}

# The matrix (or data frame) without what bend() added.
plain <- function(x) {
  attr(x, "bend") <- NULL
  class(x) <- setdiff(class(x), "vcbend")
  if (identical(class(x), c("matrix", "array"))) x <- unclass(x)
  x
}

print.vcbend <- function(x, ...) {
  print(plain(x), ...)
  s <- attr(x, "bend")
  cat(sprintf("bent by %s on the %s scale: smallest eigenvalue %.6g before, %.6g after (required %.6g)%s\n",
              s$method, s$scale, s$smallest_eigenvalue_before, s$smallest_eigenvalue_after, s$required,
              if (isTRUE(s$reached)) "" else ", not reached"))
  invisible(x)
}

summary.vcbend <- function(object, ...) {
  structure(attr(object, "bend"), class = "summary.vcbend")
}

print.summary.vcbend <- function(x, ...) {
  g <- function(v) if (is.null(v)) "-" else format(v, digits = 6)
  cat("vcbend: method ", x$method,
      if (!is.null(x$reference)) paste0(" towards ", x$reference), ", on the ", x$scale, " scale, ",
      x$n, if (x$n == 1) " trait" else " traits", "\n", sep = "")
  cat("  status             ", x$status, if (isTRUE(x$reached)) "(required value reached)" else
        "(required value not reached)", "\n")
  if (!is.null(x$factor)) cat("  factor             ", g(x$factor), "\n")
  if (!is.null(x$iterations)) cat("  iterations         ", x$iterations, "\n")
  if (!is.null(x$converged)) cat("  converged          ", x$converged, "\n")
  if (!is.null(x$distance)) cat("  distance           ", g(x$distance), "\n")
  cat("  smallest eigenvalue", g(x$smallest_eigenvalue_before), "before,", g(x$smallest_eigenvalue_after),
      "after (required", paste0(g(x$required), ")"), "\n")
  cat("  proved at least    ", if (is.null(x$proven_smallest_eigenvalue)) "nothing proved" else
        g(x$proven_smallest_eigenvalue), "\n")
  v <- x$largest_variance_change
  if (!is.null(v)) cat("  largest relative change of a variance   ", g(v$relative), paste0("(", v$trait, ")"), "\n")
  r <- x$largest_correlation_change
  if (!is.null(r))
    cat("  largest absolute change of a correlation", g(r$absolute),
        paste0("(", paste(r$traits, collapse = ", "), ")"), "\n")
  invisible(x)
}

# A matrix as the program writes it, for comparing with its files.
matrix_csv <- function(x, names = character(0)) .Call(vcbend_matrix_csv, plain_matrix(x), names)

plain_matrix <- function(x) {
  x <- as.matrix(plain(x))
  storage.mode(x) <- "double"
  x
}
