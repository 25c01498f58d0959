% mexkit: fast, exact numeric modules for MATLAB and Octave
% Version 1.1.0 19-Dec-2026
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
