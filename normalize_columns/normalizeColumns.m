%NORMALIZECOLUMNS  Divide every column of an array by its sum.
%   B = normalizeColumns(A) returns a new array B of the size of A in which
%   every element of the real double array A is divided by the sum of its
%   column. A is not changed.
%
%   normalizeColumns(A), with no result asked for, writes the same quotients
%   into A's own storage instead of making a new array: faster and without
%   the memory of a second array, but every variable that shares A's storage
%   sees them too (see "In place" below, and the section "Writing in place"
%   of the README).
%
%   Each column's sum starts at +0 and adds the column's elements one at a
%   time from the first row to the last, in plain double precision (no
%   pairwise or compensated summation), and is complete before any element of
%   the column changes. Every element is then divided by that sum (a true
%   division, not a multiplication by its reciprocal). Columns are
%   independent of one another. Both forms give the same bits.
%
%   Zero, infinite and NaN sums are not guarded; the quotients are the IEEE
%   ones. A column that adds up to zero has the sum +0, so its positive
%   elements become Inf, its negative ones -Inf and its zeros NaN. A column
%   holding a NaN, or both Inf and -Inf, becomes all NaN. In a column whose
%   sum is infinite (an infinite element, or additions that overflow) the
%   infinite elements become NaN and the finite ones zeros of the sign of
%   element times sum. A single row becomes 1, except that 0, Inf, -Inf and
%   NaN become NaN.
%
%   Where two NaNs meet, the left operand's NaN is kept, sign and payload, on
%   every platform: a column's sum keeps the column's first NaN (in row
%   order), and each quotient A(i, j) / sum keeps A(i, j)'s own NaN. Octave's
%   own scalar a + b keeps b's NaN ((-NaN) + NaN is a NaN with the sign bit
%   clear), so a loop written in Octave can differ in a NaN's sign or payload
%   there.
%
%   Input:
%     A  real, full double array, M x N, fewer than 2^31 elements. An N-D
%        array is accepted: its columns are its runs of M = size(A, 1)
%        elements, as in the M x (numel(A)/M) matrix A(:, :). An empty array
%        gives an empty B (and is left as it is in place).
%   Output:
%     B  double array of the size of A (N-D included) holding the quotients.
%        Without B the quotients are written into A.
%
%   In place, shared storage: normalizeColumns(A) writes into the storage of
%   the array it is given, not into a copy. Octave and MATLAB let several
%   variables share one storage until one of them is changed, and every
%   variable that shares the storage of A sees the new values too. After
%       B = A;  normalizeColumns(A);
%   B holds the quotients as well. In Octave, X(:) = A and X = A(1:end)
%   also share the storage of A, and so does an index expression that picks
%   a contiguous run of A: A(:), A(:, j), A(:, j:k), A(i:k). Passed as the
%   argument, such an expression has its own shape but the storage of A, so
%       normalizeColumns(A(:, 2));    % overwrites column 2 of A
%       normalizeColumns(A(:));       % A divided by the sum of all of it
%       X = A(1:end);  normalizeColumns(X);   % one row: every element of A
%                                             % becomes 1 (or NaN)
%   A literal shares its storage with the variable it is assigned to, so
%       W = [1 3; 3 1];  normalizeColumns(W);
%   in a script, a function or a loop rewrites the literal itself: the next
%   run starts from the quotients. In Octave a range (1:5), a diagonal
%   matrix (eye(3) * 2) or a permutation matrix reaches the function as a
%   temporary full copy, and the write is lost without an error. The value
%   form B = normalizeColumns(A) has none of these effects. To write in
%   place and keep the original, make a private copy first:
%       X = A;  X(1) = X(1);  normalizeColumns(X);   % A stays as it was
%   X(1) = X(1) forces the copy and keeps every bit; X = A + 0 also makes a
%   copy but turns -0 into +0.
%
%   The first in-place call of a session raises the warning
%   normalizeColumns:inPlace, which says so; the value form never does.
%   warning('off', 'normalizeColumns:inPlace') turns it off. It comes again
%   after clear normalizeColumns (or clear all), which reloads the function.
%
%   Errors (identifier: cause); the array is unchanged when one is raised:
%     normalizeColumns:tooManyOutputs   more than one result asked for
%     normalizeColumns:tooManyInputs    more than one argument
%     normalizeColumns:notEnoughInputs  called without an argument
%     normalizeColumns:notRealDouble    A is not a real, full double array
%                                       (single, integer, logical, char,
%                                       cell, struct, complex or sparse);
%                                       for an image, use double(A)
%     normalizeColumns:tooLarge         A has 2^31 or more elements
%
%   Example:
%     A = peaks(8) + 7;                % a smooth, positive 8 x 8 picture
%     B = normalizeColumns(A);         % a new array; A is not touched
%     max(abs(sum(B) - 1)) < 1e-15     % true: every column sums to 1
%     isequal(A, peaks(8) + 7)         % true: A is kept
%
%   See also sum, rdivide.

%!test
%! A = [1 5 1e16; 3 -2 1; 0 0 -1e16; 0 0 1];
%! X = A;  X(1) = X(1);
%! normalizeColumns (X);
%! assert (X, [0.25 5/3 1e16; 0.75 -2/3 1; 0 0 -1e16; 0 0 1]);
%! assert (A(1), 1);
%!test
%! ## A column that adds up to zero has the sum +0: IEEE quotients.
%! X = [1 -1; -1 1; 0 0];
%! normalizeColumns (X);
%! assert (X, [Inf -Inf; -Inf Inf; NaN NaN]);
%!test
%! ## A rejected call leaves the array as it was.
%! X = single ([1 2]);
%! try
%!   normalizeColumns (X);
%! end_try_catch
%! assert (X, single ([1 2]));
%!test
%! ## The value form leaves A as it was and returns the in-place result.
%! A = [1 5 1e16; 3 -2 1; 0 0 -1e16; 0 0 1];
%! B = normalizeColumns (A);
%! assert (B, [0.25 5/3 1e16; 0.75 -2/3 1; 0 0 -1e16; 0 0 1]);
%! assert (A, [1 5 1e16; 3 -2 1; 0 0 -1e16; 0 0 1]);
%! assert (size (normalizeColumns (ones (2, 3, 4))), [2 3 4]);
%!test
%! ## A large value form (from 32768 elements, which Octave before 11 makes
%! ## with its own zeros) gives the in-place bits and leaves A as it was.
%! A = 1 + rand (300, 120);
%! A(7, 3) = -0;
%! kept = A;  kept(1) = kept(1);
%! X = A;  X(1) = X(1);
%! warning ("off", "normalizeColumns:inPlace", "local");
%! normalizeColumns (X);
%! B = normalizeColumns (A);
%! assert (isequal (typecast (B(:), "uint64"), typecast (X(:), "uint64")));
%! assert (isequal (typecast (A(:), "uint64"), typecast (kept(:), "uint64")));
%!test
%! ## The first in-place call after the function is loaded warns, once; the
%! ## value form does not.
%! id = "normalizeColumns:inPlace";
%! state = warning ("query", id);
%! warning ("on", id);
%! clear normalizeColumns
%! lastwarn ("");
%! B = normalizeColumns ([1 2; 3 4]);
%! assert (lastwarn (), "");
%! X = [1 2; 3 4];
%! normalizeColumns (X);
%! [~, got] = lastwarn ();
%! lastwarn ("");
%! normalizeColumns (X);
%! again = lastwarn ();
%! warning (state.state, id);
%! assert (got, id);
%! assert (again, "");
%!error id=normalizeColumns:tooManyOutputs [B, C] = normalizeColumns ([1 2])
%!error id=normalizeColumns:tooManyInputs normalizeColumns ([1 2], 1)
%!error id=normalizeColumns:notEnoughInputs normalizeColumns ()
%!error id=normalizeColumns:notRealDouble normalizeColumns (single ([1 2]))
%!error id=normalizeColumns:notRealDouble normalizeColumns (sparse ([1 2]))
%!demo
%! % Every column of a smooth picture divided by its sum: each column of B
%! % is a distribution over the rows.
%! A = peaks(64) + 7;
%! B = normalizeColumns(A);
%! fprintf('column sums of B: %.17g to %.17g\n', min(sum(B)), max(sum(B)));
%! fprintf('A kept: %d\n', isequal(A, peaks(64) + 7));
%! figure;
%! subplot(1, 2, 1);
%! imagesc(A);
%! axis image;
%! colorbar;
%! title('A = peaks(64) + 7');
%! subplot(1, 2, 2);
%! imagesc(B);
%! axis image;
%! colorbar;
%! title('B = normalizeColumns(A)');
