\name{bend}
\alias{bend}
\alias{bend_methods}
\alias{print.vcbend}
\alias{summary.vcbend}
\alias{print.summary.vcbend}
\alias{Ops.vcbend}
\alias{Math.vcbend}
\alias{chol.vcbend}
\alias{[.vcbend}
\alias{[<-.vcbend}
\alias{[[<-.vcbend}
\alias{$<-.vcbend}
\title{Bend a covariance or correlation matrix to positive definite}
\description{
  Bends a symmetric matrix so that its smallest eigenvalue reaches a
  required value, with the methods of the \command{vcbend} program. The
  program's own code runs on the matrix in memory: the result has the same
  bits as the program's CSV, the summary the same values as its
  \option{--summary} JSON, and a refusal the program's message. The
  package is built, as the program is, with the symmetric kernels of
  OpenBLAS's LAPACK (its OpenMP build) where that is installed; built
  without it, Eigen computes them, and the results may then differ from
  the program's within 1e-12.
}
\usage{
bend(x, method = bend_methods()[1], on = "correlation", min_eigenvalue = NULL,
     reference = NULL, weights = NULL, weights_are = "count",
     max_iterations = NULL, tolerance = NULL, accelerate = FALSE, threads = NULL,
     quiet = !interactive())
bend_methods()
\method{print}{vcbend}(x, \dots)
\method{summary}{vcbend}(object, \dots)
}
\arguments{
  \item{x}{a square symmetric numeric matrix, a \code{Matrix::dsyMatrix},
    or a data frame of numbers. Symmetric pair by pair: \code{x[i, j]} and
    \code{x[j, i]} may differ by 1e-9 of the larger of the two and of the
    root of the product of the variances of traits i and j (the lower
    triangle is used); every value finite; row and
    column names, where both are given, alike (a data frame's automatic row
    names give way to its column names).}
  \item{method}{one of \code{bend_methods()}: \code{"nearest"} (the
    nearest matrix that reaches the value, by Newton's method; the
    default, the first of \code{bend_methods()}), \code{"reference"} (the
    first factor on a grid towards a reference matrix), \code{"clip"}
    (eigenvalues below the value raised to it), \code{"weighted"} (the best
    known elements change least).}
  \item{on}{\code{"correlation"} (the variances are kept) or
    \code{"covariance"}.}
  \item{min_eigenvalue}{the required smallest eigenvalue; \code{NULL} for
    the program's default, 1e-4 (times the smallest variance above 0 on the
    covariance scale).}
  \item{reference}{for method \code{"reference"}: \code{NULL} or
    \code{"diagonal"} (the input's variances), \code{"identity"}, or a
    matrix of the same order and names.}
  \item{weights}{for method \code{"weighted"}: a matrix of counts (or
    precisions) per element, of the same order and names.}
  \item{weights_are}{\code{"count"} or \code{"precision"}.}
  \item{max_iterations}{the limit of the iterative methods (weighted and
    nearest); \code{NULL} for the program's default.}
  \item{tolerance}{nearest's tolerance; \code{NULL} for the program's
    default.}
  \item{accelerate}{for method \code{"weighted"}: \code{TRUE} for
    Anderson acceleration of its iterations (the program's
    \option{--accelerate}).}
  \item{threads}{the threads of the linear algebra library (OpenBLAS) for
    the decompositions, a whole number of 1 or more; \code{NULL} for 1, as
    the program. More than the machine's cores, or more than a memory limit
    of the session leaves room for (128 MiB of OpenBLAS's buffers a thread),
    give fewer threads, or Eigen's kernels, said by a message of class
    \code{vcbend_remark}; the result is computed and proved as any other.}
  \item{quiet}{\code{FALSE} shows the program's progress line on standard
    error from about a second into a run (the step under way and the
    seconds so far, cleared at the end); \code{TRUE} shows nothing. The
    default shows it only in an interactive session.}
  \item{object}{a result of \code{bend}.}
  \item{\dots}{passed to \code{print}.}
}
\value{
  The bent matrix, of the kind given, with the input's dimnames: a matrix
  or a data frame with class \code{"vcbend"} in front, or a Matrix of the
  input's class (a \code{dsyMatrix} for a \code{dsyMatrix}), which keeps
  its own class alone and prints as Matrix prints it. The class stays only
  on the result itself: arithmetic on it, \code{chol()}, a part taken with
  \code{[} or a value changed in it give a plain matrix or data frame,
  whose printout no longer ends with the bend's figures. Its attribute
  \code{"bend"}, which \code{summary()} returns, is a list: \code{status}
  (0, or 3 when the required value was not reached) and the keys of the
  program's summary:
  \item{method, scale, reference, n}{what was done, to how many traits.}
  \item{required}{the required smallest eigenvalue.}
  \item{reached}{whether the result meets it.}
  \item{factor}{the bending factor, for the methods that have one.}
  \item{iterations}{decompositions or iterations made.}
  \item{converged}{for the iterative methods.}
  \item{distance}{the Frobenius norm of the change, for the methods that
    minimise it.}
  \item{smallest_eigenvalue_before, smallest_eigenvalue_after}{on the
    scale bent.}
  \item{proven_smallest_eigenvalue}{a lower bound on the smallest
    eigenvalue of the returned doubles, proved on them; at least
    \code{required} at status 0. Where no proof holds the required value,
    the status is 3 and the warning says it is not proved reached.}
  \item{largest_variance_change}{the largest relative change of a variance
    and its trait.}
  \item{largest_correlation_change}{the largest absolute change of a
    correlation and its traits.}
  Where the program would exit with status 3, a warning of class
  \code{"vcbend_not_reached"} gives the program's note and the matrix is
  still returned. Statuses 1 and 2 are errors of class
  \code{"vcbend_input_error"} and \code{"vcbend_not_computable"} with the
  program's message. Nothing else is printed but the progress line.

  Ctrl-C (or SIGINT) ends a run at the method's next step (within about
  a second for \code{"nearest"} and \code{"weighted"}; \code{"clip"} and
  \code{"reference"} end first) with R's own
  interrupt condition (\code{tryCatch(..., interrupt = )} sees it; a script
  halts); the matrices handed in are left as they were. Positions in the
  messages count from 1, as R's indices do.
}
\seealso{
  The \command{vcbend} program's manual page. To read a matrix file into R
  with its names as they are, use \code{read.csv(file, row.names = 1,
  check.names = FALSE)}.
}
\examples{
v <- read.csv(system.file("extdata", "dairy.csv", package = "vcbend"),
              row.names = 1, check.names = FALSE)
v <- as.matrix(v)
bent <- bend(v)
bent
summary(bent)
min(eigen(cov2cor(bent))$values)
clipped <- bend(v, method = "clip", on = "covariance")
attr(clipped, "bend")$smallest_eigenvalue_after
}
