function check_modules_in(folder)
% Calls every module of modules.txt from FOLDER, after taking every other
% folder that provides one of them off the path, checks that each is taken
% from FOLDER, and checks a known result of each of the six modules below.
  names = mexkit.moduleList();
  for p = strsplit(path(), pathsep())
    if any(cellfun(@(n) ~isempty(dir(fullfile(p{1}, [n '.mex']))), names))
      rmpath(p{1});
    end
  end
  clear(names{:});
  addpath(folder);
  for k = 1:numel(names)
    assert(strcmp(fileparts(which(names{k})), folder), '%s is not taken from %s', ...
           names{k}, folder);
  end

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
  rmpath(folder);
  clear(names{:});
end
