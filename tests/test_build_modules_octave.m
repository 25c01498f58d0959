% build_modules from a user's Octave session: build into a fresh folder,
% addpath it, and call every module from there.
1;
root = fileparts(fileparts(mfilename('fullpath')));
out = tempname();
addpath(root);
ok = build_modules(out);
assert(ok, 'build_modules did not build every module');
% Only the freshly built folder may provide the modules in this check.
for p = strsplit(path(), pathsep())
  if ! isempty(dir(fullfile(p{1}, 'pyramidReduce.mex')))
    rmpath(p{1});
  end
end
addpath(out);
assert(strcmp(fileparts(which('pyramidReduce')), out));

A = repmat(0:11, 11, 1);
B = pyramidReduce(A);
assert(B(1, :), double(single([23/26 2.5 4.5 6.5 8.5 263/26])));

packed = packMapStack(reshape(1:24, 4, 3, 2), [4 3; 2 2]);
assert(packed, [1:12, 13, 14, 17, 18]');

[m, n, s] = localMaximaStats(magic(5), 0);
assert([m n s], [s / n, n, s]);
assert(n > 0);

X = [5 1; -2 1];
X(1) = X(1);
normalizeColumns(X);
assert(X, [5/3 0.5; -2/3 0.5]);

R = zeros(2);
R(1) = R(1);
pairwiseWeights([2; 3], ones(2), R, 1);
assert(R, [2 2; 3 3]);

S = spreadAccumulate([6; 4], [0 3 0 2 2; 0 1 2 0 0], 4);
assert(S, [2; 0; 8; 0]);

assert(! isempty(strfind(help('Contents'), 'pyramidReduce')));
confirm_recursive_rmdir(false);
rmdir(out, 's');
disp('build_modules test passed');
