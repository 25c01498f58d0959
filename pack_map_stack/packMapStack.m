%PACKMAPSTACK  Pack the valid regions of a padded stack of 2-D maps into one vector.
%   v = packMapStack(stack, sizes) gathers K maps of different sizes, stored
%   one after another in blocks of the first map's size, into one column
%   vector: map after map, each map's valid region column by column, row
%   index fastest.
%
%   Stack layout: R0 x C0 = sizes(1, :) is the padded size and S = R0*C0 the
%   block size. Block k (k = 1..K) holds elements (k-1)*S+1 .. k*S of stack,
%   column-major with R0 rows, and map k lies in its top-left corner, so
%   element (i, j) of map k is stack((k-1)*S + (j-1)*R0 + i). An R0 x C0 x K
%   array (map k in stack(:, :, k)) and an R0 x (K*C0) array (map k in
%   columns (k-1)*C0+1 .. k*C0) both have exactly this layout; the shape of
%   stack is never read, only its elements.
%
%   v is the same as
%     v = zeros(N, 1); p = 0;
%     for k = 1:K
%       r = fix(sizes(k, 1)); c = fix(sizes(k, 2));
%       for j = 1:c
%         v(p+1:p+r) = stack((k-1)*S + (j-1)*R0 + (1:r)); p = p + r;
%       end
%     end
%   with N = sum(fix(sizes(:, 1) .* sizes(:, 2))) and R0, C0 the fix of the
%   first row. A map with a zero count adds nothing but keeps its block: map
%   k+1 is always read from block k+1. Fractional counts are truncated for
%   the copy, while N uses the product of the stored values, so v can end in
%   zeros (sizes [1.5 1.5] gives N = 2: stack(1), then 0). A map taller or
%   wider than the first reads on by the same offset rule, into the blocks
%   that follow, as long as those elements exist.
%
%   Input:
%     stack  real, full double array of any shape, holding every element
%            that the maps read: K*S elements when every map fits its block.
%     sizes  real, full double K x 2 array: row counts in column 1, column
%            counts in column 2; further columns are ignored. Entries are
%            finite and >= 0 (whole numbers in the usual case).
%   Output:
%     v      double column vector, N x 1 (0 x 1 when K = 0 or every map is
%            empty).
%
%   Errors (identifier: cause):
%     packMapStack:tooManyOutputs   more than one result asked for
%     packMapStack:tooManyInputs    more than two arguments
%     packMapStack:notEnoughInputs  fewer than two arguments
%     packMapStack:notRealDouble    stack or sizes is not a real, full double
%                                   array (single, integer, logical, char,
%                                   cell, struct, complex or sparse)
%     packMapStack:tableTooNarrow   sizes has K >= 1 rows but fewer than two
%                                   columns (fewer than 2*K elements)
%     packMapStack:badTable         an entry of sizes is negative, NaN or
%                                   infinite (the message names its row and
%                                   column)
%     packMapStack:tooLarge         an argument has 2^31 or more elements, or
%                                   a map's product, the total N or K*S is
%                                   2^31 or more
%     packMapStack:tooShort         stack has fewer elements than a map's
%                                   copy reads (the message names the map)
%
%   Example:
%     A = peaks(40);                          % a smooth 40 x 40 picture
%     B = pyramidReduce(A);                   % its next level, 20 x 20
%     stack = zeros(40, 40, 2);               % both levels, padded to 40 x 40
%     stack(:, :, 1) = A;
%     stack(1:20, 1:20, 2) = B;
%     v = packMapStack(stack, [40 40; 20 20]);
%     isequal(v, [A(:); B(:)])                % true: 2000 values
%
%   See also pyramidReduce, reshape, vertcat.

%!test
%! stack = zeros (4, 3, 2);
%! stack(:, :, 1) = reshape (1:12, 4, 3);
%! stack(1:2, 1:2, 2) = [13 15; 14 16];
%! assert (packMapStack (stack, [4 3; 2 2]), (1:16)');
%!test
%! ## A map with a zero count keeps its block: map 3 is read from block 3.
%! assert (packMapStack (1:12, [2 2; 0 5; 1 1]), [1; 2; 3; 4; 9]);
%! ## Fractional sizes: the length uses the product, the copy truncates.
%! assert (packMapStack ([7 8 9], [1.5 1.5]), [7; 0]);
%! assert (packMapStack ([], zeros (0, 2)), zeros (0, 1));
%!error id=packMapStack:notEnoughInputs packMapStack (1:4)
%!error id=packMapStack:notRealDouble packMapStack (single (1:4), [2 2])
%!error id=packMapStack:tableTooNarrow packMapStack (1:4, [2; 2])
%!error id=packMapStack:badTable packMapStack (1:4, [2 -1])
%!error id=packMapStack:badTable packMapStack (1:4, [NaN 1])
%!error id=packMapStack:tooShort packMapStack (1:3, [2 2])
%!error id=packMapStack:tooManyInputs packMapStack (1:4, [2 2], 1)
%!error id=packMapStack:tooManyOutputs [v, w] = packMapStack (1:4, [2 2])
%!demo
%! % Four pyramid levels of a 96 x 96 picture, padded into one stack, packed
%! % into one vector: where each level lands.
%! levels = {peaks(96)};
%! for k = 2:4
%!   levels{k} = pyramidReduce(levels{k - 1});
%! end
%! stack = zeros(96, 96, 4);
%! sizes = zeros(4, 2);
%! for k = 1:4
%!   [r, c] = size(levels{k});
%!   stack(1:r, 1:c, k) = levels{k};
%!   sizes(k, :) = [r c];
%! end
%! v = packMapStack(stack, sizes);
%! first = 1;
%! for k = 1:4
%!   last = first + prod(sizes(k, :)) - 1;
%!   fprintf('level %d: %2d x %2d -> v(%5d:%5d)\n', k - 1, sizes(k, 1), sizes(k, 2), first, last);
%!   first = last + 1;
%! end
%! expected = cell2mat(cellfun(@(l) l(:), levels(:), 'UniformOutput', false));
%! fprintf('%d values, the levels one after another: %d\n', numel(v), isequal(v, expected));
