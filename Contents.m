% mexkit: fast, exact numeric modules for MATLAB and Octave
% Version 1.2.0 19-Dec-2026
%
% Image pyramids and local maxima
%   pyramidReduce    - Halve a 2-D array with a six-tap binomial low-pass filter.
%   localMaximaStats - Mean, count and sum of thresholded four-neighbour local maxima.
%
% Packing and accumulating
%   packMapStack     - Pack the valid regions of a padded map stack into one vector.
%   spreadAccumulate - Split values into equal shares over target positions and sum them.
%
% Weights and normalisation
%   normalizeColumns - Divide every column by its sum.
%   pairwiseWeights  - Combine base weights with every pair of values.
%
% Compiling without the Octave package (build_modules)
%   build_modules    - Compile the modules for the running host.

%!test
%! ## Every function listed above is a MEX file with its help file beside it,
%! ## and every MEX file beside them is listed. (The package keeps this file
%! ## one folder above the MEX files. The build function is named in pieces:
%! ## the package drops every line that names it, as it drops the function.)
%! mexdir = fileparts (which ("normalizeColumns"));
%! contents = fullfile (mexdir, "Contents.m");
%! if (! exist (contents, "file"))
%!   contents = fullfile (fileparts (mexdir), "Contents.m");
%! endif
%! listed = regexp (fileread (contents), '^%   (\w+) +- ', "tokens", "lineanchors");
%! listed = setdiff (cellfun (@(t) t{1}, listed, "UniformOutput", false), ...
%!                   {strjoin({"build", "modules"}, "_")});
%! assert (! isempty (listed));
%! built = dir (fullfile (mexdir, ["*." mexext()]));
%! assert (sort (regexprep ({built.name}, '\.[^.]+$', '')), sort (listed));
%! for k = 1:numel (listed)
%!   assert (exist (listed{k}), 3);
%!   assert (exist (fullfile (mexdir, [listed{k} ".m"]), "file"), 2);
%! endfor
